#!/usr/bin/env bash
# Starts the local render service for a demo run: a throw-away CA and server
# certificate and a fresh service key in FOLDER, the service on a free port
# of 127.0.0.1. Prints the lines to export (the key is read from its file,
# never printed); stop the service with: kill "$(cat FOLDER/service.pid)".
#
#   eval "$(tools/render-service/start-local.sh /tmp/kelvo-render)"
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 FOLDER [SERVICE-BINARY]" >&2
  exit 2
fi
folder="$1"
binary="${2:-$root/build/release/tools/render-service/kelvo-render-service}"

mkdir -p -- "$folder"
chmod 700 -- "$folder"
# 80 letters and digits, as the cloud service hands them out.
(umask 077; openssl rand -base64 120 | tr -dc 'A-Za-z0-9' | cut -c1-80 >"$folder/service-key")
origin="$("$root/tools/service-kit/start-local.sh" "$folder" "$binary" --service-key-file "$folder/service-key")"
echo "export KELVO_RENDER_SERVICE_BASE_URL=$origin"
echo "export KELVO_RENDER_SERVICE_KEY=\"\$(cat '$folder/service-key')\""
echo "export KELVO_HTTP_CA_FILE=$folder/ca.pem"
