# shellcheck shell=bash
# lab_cameras.sh: more cameras in a lab, for camsim behaviours that are process-wide (the
# survey, the check's outcome, Digest, ONVIF alone): each one more camsim process in the lab's
# camera namespace. Source it; it needs $lab (scripts/lab) and $camsim, and the lab named by
# ORVANE_LAB. It makes a scratch folder $tmp; on exit the cameras end and the folder goes.
tmp=$(mktemp -d)
camera_pids=()
trap 'stop_cameras; rm -rf "$tmp"' EXIT

# start_camsim LOG CAMSIM-OPTIONS...: one more camsim process, its output in $tmp/LOG; returns
# once it is ready, non-zero (with its log on stderr) when it did not start.
start_camsim() {
  local log=$tmp/$1
  shift
  "$lab" exec "$ORVANE_LAB" --in cam -- "$camsim" --netns "$ORVANE_LAB-cam" --interface eth0 \
    "$@" >"$log" 2>&1 </dev/null &
  camera_pids+=("$!")
  for _ in $(seq 100); do
    grep -qs '^camsim: ready' "$log" && return 0
    sleep 0.05
  done
  echo "camsim did not start: $(cat "$log")" >&2
  return 1
}

# start_camera NAME IP CAMSIM-OPTIONS...: a camera of its own on port 80 of IP (which may carry
# more camera keys: 10.77.2.1,onvif=only), as start_camsim.
start_camera() {
  local name=$1 ip=$2
  shift 2
  start_camsim "$name.log" --camera "id=$name,ip=$ip,mask=255.255.0.0" "$@"
}

stop_cameras() {
  ((${#camera_pids[@]})) && kill "${camera_pids[@]}" 2>/dev/null
  wait 2>/dev/null
  camera_pids=()
}
