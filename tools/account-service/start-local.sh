#!/usr/bin/env bash
# Starts the local account service for a demo run: a throw-away CA and server
# certificate in FOLDER, the service on a free port of 127.0.0.1 serving
# USERS (the demo user by default), and an installation settings file that
# points the application at it. Prints the lines to export; stop the service
# with: kill "$(cat FOLDER/service.pid)".
#
#   eval "$(tools/account-service/start-local.sh /tmp/kelvo-account)"
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: $0 FOLDER [USERS.json] [SERVICE-BINARY]" >&2
  exit 2
fi
folder="$1"
users="${2:-$here/demo-users.json}"
binary="${3:-$root/build/release/tools/account-service/kelvo-account-service}"
if [ ! -x "$binary" ]; then
  echo "start-local: $binary is not built (scripts/build release)" >&2
  exit 1
fi

ca="$("$here/make-test-ca.sh" "$folder")"
"$binary" --cert "$folder/server.pem" --key "$folder/server.key" --users "$users" --port 0 \
  --record "$folder/requests.jsonl" >"$folder/service.out" 2>"$folder/service.err" </dev/null &
echo $! >"$folder/service.pid"

port=""
for _ in $(seq 1 100); do
  line="$(head -n 1 "$folder/service.out" 2>/dev/null || true)"
  if [ -n "$line" ]; then port="${line##*:}"; port="${port%/}"; break; fi
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "start-local: the service did not start; see $folder/service.err" >&2
  exit 1
fi
echo "export KELVO_ACCOUNT_API_BASE_URL=https://127.0.0.1:$port/"
echo "export KELVO_HTTP_CA_FILE=$ca"
