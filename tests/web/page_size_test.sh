#!/bin/bash
# The page's size as it goes over the wire: every file of build-web/site/
# compressed with gzip -6 (what a web server's gzip gives), each and in all,
# printed; the README's figure must be the measured one, to 5 %.
# Usage: page_size_test.sh WEB_BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../lib.sh"
require gzip
site=$build/site
[ -f "$site/index.html" ] || skip "no page in $site (built with VANTREL_PAGE=ON only)"
total=0
while read -r file; do
  plain=$(wc -c <"$site/$file")
  packed=$(gzip -6 -c "$site/$file" | wc -c)
  printf '%-18s %8d bytes, %7d gzipped\n' "$file" "$plain" "$packed"
  total=$((total + packed))
done < <(cd "$site" && find . -type f -printf '%P\n' | sort)
echo "the page in all: $total bytes gzipped with gzip -6"
said=$(grep -o '[0-9]\+ KB with gzip -6' "$source/README.md" | head -1 | grep -o '^[0-9]\+')
[ -n "$said" ] || fail_now "the README gives no figure 'N KB with gzip -6' for the page"
# Within 5 % either way: KB as a thousand bytes.
[ $((total * 100)) -ge $((said * 1000 * 95)) ] && [ $((total * 100)) -le $((said * 1000 * 105)) ] ||
  fail "the README says $said KB with gzip -6; the page is $total bytes"
