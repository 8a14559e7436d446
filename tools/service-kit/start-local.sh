#!/usr/bin/env bash
# Starts one of the local service doubles for a demo run: a throw-away CA and
# server certificate in FOLDER, the service on a free port of 127.0.0.1 with
# its requests recorded in FOLDER/requests.jsonl, and its pid in
# FOLDER/service.pid. Prints the service's origin ("https://127.0.0.1:PORT").
# Stop it with: kill "$(cat FOLDER/service.pid)".
#
#   tools/service-kit/start-local.sh FOLDER SERVICE-BINARY [SERVICE OPTIONS...]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -lt 2 ]; then
  echo "usage: $0 FOLDER SERVICE-BINARY [SERVICE OPTIONS...]" >&2
  exit 2
fi
folder="$1"
binary="$2"
shift 2
if [ ! -x "$binary" ]; then
  echo "start-local: $binary is not built (scripts/build release)" >&2
  exit 1
fi

"$here/../account-service/make-test-ca.sh" "$folder" >/dev/null
"$binary" --cert "$folder/server.pem" --key "$folder/server.key" --port 0 \
  --record "$folder/requests.jsonl" "$@" >"$folder/service.out" 2>"$folder/service.err" </dev/null &
echo $! >"$folder/service.pid"

for _ in $(seq 1 100); do
  line="$(head -n 1 "$folder/service.out" 2>/dev/null || true)"
  if [ -n "$line" ]; then
    origin="${line#Listening on }"
    echo "${origin%/}"
    exit 0
  fi
  kill -0 "$(cat "$folder/service.pid")" 2>/dev/null || break
  sleep 0.1
done
echo "start-local: the service did not start; see $folder/service.err" >&2
exit 1
