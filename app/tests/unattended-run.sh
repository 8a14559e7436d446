# Sourced by the unattended render tests with the test's arguments:
#
#   source "$(dirname -- "$0")/unattended-run.sh" "$@"   # <build folder> <source folder>
#
# Sets build, root and out (this run's own folder, removed on exit).
set -euo pipefail
build="$1"
root="$2"
out="$(mktemp -d "${TMPDIR:-/tmp}/kelvo-e2e.XXXXXX")"
trap 'rm -rf -- "$out"' EXIT
# The machine id stays in this run's folder, not the user's configuration.
export KELVO_USER_CONFIG_DIR="$out/UserConfig/"

# write_jobs <example> <job file> <width> <height> <png> <variant name> <variant png> [both|variant:KEY=JSON]...
# Writes <job file> into out: the example's first job rendering <png> at the
# size given, with its model from the source folder, then a copy of it named
# <variant name> rendering <variant png>. A "both:" setting goes into both
# jobs, a "variant:" setting into the copy only.
write_jobs() {
  python3 - "$root" "$out" "$@" <<'PY'
import json, os, sys
root, out, src, dest, width, height, png, variant_name, variant_png, *settings = sys.argv[1:]
doc = json.load(open(os.path.join(root, src)))
job = doc["Renderings"][0]
job["OutputFile"] = os.path.join(out, png)
job["Resolution"] = [int(width), int(height)]
variant = {"Name": variant_name, "OutputFile": os.path.join(out, variant_png)}
for setting in settings:
    scope, _, pair = setting.partition(":")
    key, _, value = pair.partition("=")
    if scope not in ("both", "variant") or not key:
        sys.exit(f"write_jobs: not a setting: {setting}")
    (job if scope == "both" else variant)[key] = json.loads(value)
job["Settings"]["ModelFile"] = os.path.join(root, job["Settings"]["ModelFile"])
copy = json.loads(json.dumps(job))
copy.update(variant)
doc["Renderings"].append(copy)
json.dump(doc, open(os.path.join(out, dest), "w"), indent=2)
PY
}

# run_jobs <job file> <png>...: runs kelvo unattended on the jobs in out; it
# must say where each PNG is.
run_jobs() {
  local jobs="$1"
  shift
  (cd "$root" && "$root/scripts/run-unattended" "$build" "$out/$jobs") | tee "$out/kelvo.log"
  local png
  for png in "$@"; do
    grep -F "kelvo: rendered $out/$png" "$out/kelvo.log" >/dev/null || { echo "kelvo did not say where $png is" >&2; exit 1; }
  done
}
