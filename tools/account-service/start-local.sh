#!/usr/bin/env bash
# Starts the local account service for a demo run: a throw-away CA and server
# certificate in FOLDER, the service on a free port of 127.0.0.1 serving
# USERS (the demo user by default). Prints the lines to export; stop the
# service with: kill "$(cat FOLDER/service.pid)".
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

origin="$("$root/tools/service-kit/start-local.sh" "$folder" "$binary" --users "$users")"
echo "export KELVO_ACCOUNT_API_BASE_URL=$origin/"
echo "export KELVO_HTTP_CA_FILE=$folder/ca.pem"
