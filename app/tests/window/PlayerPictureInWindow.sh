#!/usr/bin/env bash
# The real program on a virtual X display (xvfb-run): a demonstration stream opened from a launch
# link must show its picture in the video container, with the controls drawn over the video
# (play/pause visible in the same picture of the screen). Bounded: the whole check gives up after
# TAVRO_WINDOW_CHECK_SECONDS (60 by default).
#
# Usage: PlayerPictureInWindow.sh <tavro> <tavro_seed_session> <assets folder> <demo media folder>
set -euo pipefail

if [ "${1:-}" = "--on-display" ]; then
  shift
  tavro=$1 work=$2 seconds=$3
  link='tvr://item?key=df0001&name=Copper.Meadow.2012.1080p.BluRay.x264.mkv'
  timeout --kill-after=5 $((seconds + 10)) "$tavro" "$link" >"$work/tavro.log" 2>&1 &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

  # One measure of a region of the last picture: mean saturation, greatest lightness, spread.
  measure() {  # region, what
    convert "$work/screen.png" -crop "$1" +repage -colorspace HSL -channel "$2" -separate -format "%[fx:$3]" info:
  }
  video_region='400x200+440+250'    # the middle of the container, clear of the status line
  button_region='50x30+560+660'     # the play/pause button in the lower control group
  end=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$end" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "tavro ended before its window showed the picture" >&2
      tail -n 40 "$work/tavro.log" >&2
      exit 1
    fi
    if import -window root "$work/screen.png" 2>/dev/null; then
      spread=$(convert "$work/screen.png" -crop "$video_region" +repage -colorspace Gray \
               -format '%[fx:standard_deviation]' info:)
      video_saturation=$(measure "$video_region" G mean)
      button_saturation=$(measure "$button_region" G mean)
      button_light=$(measure "$button_region" B maxima)
      # The picture: colourful and not flat. The button: a grey plate with a white glyph, where
      # the video (saturated colour bars) would be if the controls were drawn under it.
      if awk -v s="$spread" -v vs="$video_saturation" -v bs="$button_saturation" -v bl="$button_light" \
           'BEGIN { exit !(s > 0.1 && vs > 0.3 && bs < 0.4 && bl > 0.9) }'; then
        echo "picture and controls shown (spread $spread, video saturation $video_saturation," \
             "button saturation $button_saturation, button lightness $button_light)"
        exit 0
      fi
      last="spread $spread, video saturation $video_saturation, button saturation $button_saturation, button lightness $button_light"
    fi
    # DOWN puts the focus on a control, which keeps the controls up.
    xdotool key Down 2>/dev/null || true
    sleep 0.3
  done
  echo "no picture with the controls over it within ${seconds} s (last: ${last:-no screen picture})" >&2
  cp "$work/screen.png" "${TAVRO_WINDOW_CHECK_KEEP:-/dev/null}" 2>/dev/null || true
  tail -n 40 "$work/tavro.log" >&2
  exit 1
fi

tavro=$1 seed=$2 assets=$3 media=$4
seconds=${TAVRO_WINDOW_CHECK_SECONDS:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
export TAVRO_HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
export TAVRO_ASSETS_DIR="$assets" TAVRO_DEMO_MEDIA="$media" TAVRO_PROP_TAVRO_DEMO_SOURCE=1
# The program chooses X11 itself when a display is there.
unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
# Signed in, as after the start gate.
"$seed" "demo-session:window-check"
xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" "$0" --on-display "$tavro" "$work" "$seconds"
