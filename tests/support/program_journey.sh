#!/bin/sh
# The program itself on a collection file, under the X server that xvfb-run
# gives this script: waits for the main window, lists the screen's windows,
# then ends the program with SIGTERM as a session end does.
#   program_journey.sh <program> <collection file> <output folder>
# Writes windows.txt (the window tree), program.log and exit.txt (the
# program's exit code) into the output folder.
program=$1
collection=$2
out=$3
name=$(basename "$collection")
name=${name%.*}
"$program" "$collection" >"$out/program.log" 2>&1 &
pid=$!
# The main window's caption names the collection; at most about three
# minutes (a loaded two-core machine starts the web engine slowly).
tries=0
while [ "$tries" -lt 1800 ]; do
  if xwininfo -root -tree 2>/dev/null | grep -q "$name"; then
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
  tries=$((tries + 1))
done
if [ "$tries" -ge 1800 ]; then
  echo "no main window after three minutes" >>"$out/program.log"
fi
# The details page and the views paint after the window shows.
sleep 2
xwininfo -root -tree >"$out/windows.txt" 2>&1
window=$(xwininfo -root -tree 2>/dev/null | grep "$name" | head -n 1 | awk '{print $1}')
if [ -n "$window" ]; then
  xwininfo -id "$window" >>"$out/windows.txt" 2>&1
fi
kill -TERM "$pid" 2>/dev/null
wait "$pid"
echo $? >"$out/exit.txt"
