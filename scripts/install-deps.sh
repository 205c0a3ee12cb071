#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent:
# when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-webengine-dev qt6-charts-dev qt6-websockets-dev qt6-pdf-dev
  qt6-serialport-dev qt6-multimedia-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools
  libgl-dev libxml2-dev libxslt1-dev zlib1g-dev libjpeg-dev libturbojpeg0-dev
  libpcre2-dev libcurl4-openssl-dev libzip-dev libzxing-dev
  libavahi-compat-libdnssd-dev libcpp-httplib-dev libgtest-dev libgmock-dev
  libbenchmark-dev libssl-dev libvips-dev libvips-tools
  # Image scanners; the tests scan from SANE's test backend.
  libsane-dev
  # The webcam: Qt Multimedia's camera backend (GStreamer's video4linux source).
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # Reuses compiled objects between builds and clones (see cmake/Inkvault.cmake).
  ccache
  # Qt's platform plugins (offscreen for the tests, xcb for the desktop) are
  # only recommended by the Qt packages; name them so they are always there.
  qt6-qpa-plugins
  # The icon theme the windows take their command icons from where the
  # desktop names none (the program's own pictures ship in assets/).
  adwaita-icon-theme
  # Phones found by name on the local network: the system resolver reads
  # mDNS host names through this module.
  libnss-mdns
  # The details page's screenshot test draws the page under a virtual X server.
  xvfb xauth
  # The HTML export's bench compares its index transformation with xsltproc.
  xsltproc
)

# Only for scripts/screenshots.sh: a virtual X server to draw the windows on.
if [ "${1:-}" = "--screenshots" ]; then
  PACKAGES+=(xvfb xauth)
fi

# The compiler cache must hold every tree CI builds (release, sanitizers,
# fuzz targets: about 9 GB together); at ccache's default 5 GB it evicts one
# tree's entries while building the next, and a fresh clone compiles again.
ensure_cache_size() {
  command -v ccache >/dev/null 2>&1 || return 0
  local want_gb=20 have
  have=$(ccache --get-config max_size 2>/dev/null || echo 0)
  # max_size reads like "5.0G" or "20G"; anything below the wanted size is raised.
  if ! awk -v h="$have" -v w="$want_gb" 'BEGIN {
         n = h + 0; u = substr(h, length(h));
         if (u == "T") n *= 1024; else if (u == "M") n /= 1024; else if (u == "k") n /= 1048576;
         exit !(n >= w) }'; then
    ccache --max-size="${want_gb}G" >/dev/null
  fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  ensure_cache_size
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

echo "Installing ${#missing[@]} missing package(s): ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
ensure_cache_size
