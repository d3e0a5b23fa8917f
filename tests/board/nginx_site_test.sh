#!/bin/bash
# The example nginx site of docs/ is one nginx takes: put in an http block
# with a certificate of the test's own, `nginx -t` passes it. Skips without
# nginx or openssl.
set -eu
source_dir=$2
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "no nginx: skipped"; exit 77; }
command -v openssl >/dev/null || { echo "no openssl: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=board.example.org \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
sed -e "s|/etc/letsencrypt/live/board.example.org/fullchain.pem|$work/cert.pem|" \
  -e "s|/etc/letsencrypt/live/board.example.org/privkey.pem|$work/key.pem|" \
  "$source_dir/docs/board-nginx.conf" >"$work/site.conf"
cat >"$work/nginx.conf" <<CONF
pid $work/nginx.pid;
error_log $work/error.log;
events {}
http {
  access_log off;
  client_body_temp_path $work/body;
  proxy_temp_path $work/proxy;
  include $work/site.conf;
}
CONF
if ! "$nginx" -t -q -p "$work/" -c "$work/nginx.conf" -e "$work/error.log" 2>"$work/said"; then
  echo "nginx refuses docs/board-nginx.conf:"
  cat "$work/said" "$work/error.log"
  exit 1
fi
echo "docs/board-nginx.conf: nginx -t passes"
