#!/bin/sh
# Run by tools/debian_check.sh inside the Debian root under Xvfb at 800 x 600:
# the installed program against the demo vehicle, its main screen and the fault
# list of the engine unit, as X window dumps in DIR. The clicks go to the
# buttons' places in the 800 x 600 layout.
set -eu
out=$1
mkdir -p "$out"
harmodyne --port demo &
program=$!
sleep 5
xwd -root -silent -out "$out/main-screen.xwd"
xdotool mousemove 223 247 click 1 # "TRANSMISJA SZYBKA"
sleep 3
xdotool mousemove 432 208 click 1 # "Silnik": CAN first, then the K-line
sleep 25
xwd -root -silent -out "$out/function-menu.xwd"
xdotool mousemove 208 354 click 1 # "02 - Kody błędów"
sleep 8
xwd -root -silent -out "$out/fault-list.xwd"
kill "$program"
