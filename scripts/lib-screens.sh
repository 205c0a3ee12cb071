# Shared by the screenshot scripts (sourced, not run): builds one picture
# program and runs it under a virtual X server in a temporary home, so the
# user's settings are untouched.
#   run_screen_program <target> <arguments...>
run_screen_program() {
  local target="$1"
  shift
  ./scripts/install-deps.sh --screenshots
  if [ ! -f build/release/build.ninja ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build build/release --target "$target" -j4 >/dev/null
  local home_dir
  home_dir="$(mktemp -d)"
  mkdir -p "$home_dir/runtime" && chmod 700 "$home_dir/runtime"
  local rc=0
  HOME="$home_dir" XDG_CONFIG_HOME="$home_dir/.config" XDG_DATA_HOME="$home_dir/.local/share" \
  XDG_RUNTIME_DIR="$home_dir/runtime" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" "./build/release/tests/$target" "$@" || rc=$?
  rm -rf "$home_dir"
  return "$rc"
}
