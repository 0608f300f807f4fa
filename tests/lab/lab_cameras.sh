# shellcheck shell=bash
# lab_cameras.sh: more cameras in a lab, for camsim behaviours that are process-wide (the
# survey, the check's outcome, Digest): each one more camsim process in the lab's camera
# namespace, on port 80 of an address of its own. Source it; it needs $lab (scripts/lab),
# $camsim and a scratch directory $tmp, and the lab named by ORVANE_LAB. stop_cameras ends them.
camera_pids=()

# start_camera NAME IP CAMSIM-OPTIONS...: returns once the camera answers, non-zero (with its
# log on stderr) when it did not start. IP may carry more camera keys (10.77.2.1,onvif=only).
start_camera() {
  local name=$1 ip=$2
  shift 2
  "$lab" exec "$ORVANE_LAB" --in cam -- "$camsim" --netns "$ORVANE_LAB-cam" --interface eth0 \
    --camera "id=$name,ip=$ip,mask=255.255.0.0" "$@" >"$tmp/$name.log" 2>&1 </dev/null &
  camera_pids+=("$!")
  for _ in $(seq 100); do
    grep -q '^camsim: ready' "$tmp/$name.log" && return 0
    sleep 0.05
  done
  echo "camera $name did not start: $(cat "$tmp/$name.log")" >&2
  return 1
}

stop_cameras() {
  ((${#camera_pids[@]})) && kill "${camera_pids[@]}" 2>/dev/null
  wait 2>/dev/null
  camera_pids=()
}
