#!/usr/bin/env bash
# bench/job-list-bench.sh [BUILD_DIR] [COUNTS...]: an unattended run of the
# real kelvo on a settings file of COUNTS small stills (32x32; default 1,000,
# 10,000 and 100,000 jobs, one run each), through scripts/run-unattended.
# Prints, per list, the time from process start to the first PNG, the PNG rate
# over the whole list and over its first and last tenth, the memory that
# stays per finished job (resident size at 90% of the list less that at 10%,
# over the jobs between) and the peak resident size. The peer is the list's
# own start: the run is linear when the last tenth keeps the first tenth's
# rate (the ratio printed) and the rate of the long list keeps the short
# one's. Needs a Release build (scripts/build release).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build/release}" && pwd)"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000 100000)
[ -x "$build/app/kelvo" ] || { echo "job-list-bench: $build/app/kelvo is not built" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
helper="$root/bench/job_list_bench.py"
model="$root/examples/models/Vase/Vase.gltf"

# run-unattended starts the account service, signs in and runs build/app/kelvo:
# here a stand-in that times the real one.
mkdir -p "$work/build/app"
ln -s "$build/tools" "$work/build/tools"
cat >"$work/build/app/kelvo" <<STAND_IN
#!/usr/bin/env bash
exec python3 "$helper" run "\$JOB_LIST_REPORT" "\$JOB_LIST_COUNT" "$build/app/kelvo" "\$@"
STAND_IN
chmod +x "$work/build/app/kelvo"

echo "load average (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg) before, on $(nproc) cores"
printf '%8s  %10s  %9s  %12s  %12s  %10s  %9s  %9s\n' jobs "first PNG" "PNG/s" "first tenth" "last tenth" "last/first" "KB/job" "peak MiB"
failed=0
for n in "${counts[@]}"; do
  out="$work/out-$n"
  mkdir -p "$out"
  python3 "$helper" make "$n" "$work/jobs-$n.json" "$out" "$model"
  if ! JOB_LIST_REPORT="$work/report-$n.json" JOB_LIST_COUNT="$n" \
      "$root/scripts/run-unattended" "$work/build" "$work/jobs-$n.json" >"$work/log-$n" 2>&1; then
    echo "job-list-bench: the run of $n jobs failed:" >&2
    tail -n 20 "$work/log-$n" >&2
    failed=1
  fi
  [ -f "$work/report-$n.json" ] && python3 - "$work/report-$n.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
if r["rendered"] != r["jobs"]:
    print("%8d  only %d PNGs" % (r["jobs"], r["rendered"]))
else:
    ratio = r["rate_last_tenth"] / r["rate_first_tenth"] if r["rate_first_tenth"] else 0.0
    print("%8d  %9.2fs  %9.1f  %12.1f  %12.1f  %10.2f  %9.2f  %9.1f" % (
        r["jobs"], r["first_png_s"], r["rate"], r["rate_first_tenth"], r["rate_last_tenth"], ratio,
        r.get("kb_per_job", 0.0), r["peak_mib"]))
    print("%8s  PNG/s per tenth: %s" % ("", " ".join("%.0f" % t for t in r["rate_per_tenth"])))
PY
  rm -rf "$out"
done
echo "load average (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg) after"
exit "$failed"
