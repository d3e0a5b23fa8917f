#!/usr/bin/env bash
# The C library's sine and cosine are nowhere in the game, the view, the
# machine, the backends or the tools: no source calls them and no object or
# program of ours refers to them (a call the compiler folds away is caught
# in the sources, one it turns into sincos in the objects). Their results
# differ between C libraries; the game's own are in platform/machine/fpu.h.
#   tests/fpu/no_libc_sine_test.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../lib.sh"
status=0
if grep -rnE '\bstd::(sin|cos|sincos)[fl]?\s*\(|__builtin_(sin|cos)|#include <math\.h>' \
  "$source"/{game,view,gfx,input,platform,track,sound,web,tools} --include='*.cpp' --include='*.h'; then
  echo "no_libc_sine_test: the lines above call the C library's sine or cosine" >&2
  status=1
fi
# The game's libraries and every program built from them; the tests and the
# benchmarks may use the C library's for comparison.
mapfile -t built < <(find "$build" -maxdepth 3 \( -name 'libvantrel_*.a' -o -name 'vantrel' \
  -o \( -path "$build/tools/*" -name 'vantrel-*' \) \) -type f -not -path "$build/tests/*" | sort)
[ ${#built[@]} -ge 3 ] || fail_now "nothing built in $build"
for f in "${built[@]}"; do
  if nm -u "$f" 2>/dev/null | grep -qE '^\s*U (sin|cos|sincos)[fl]?(@|$)'; then
    echo "no_libc_sine_test: $f refers to the C library's sine or cosine:" >&2
    nm -u "$f" | grep -E '^\s*U (sin|cos|sincos)[fl]?(@|$)' >&2
    status=1
  fi
done
[ $status = 0 ] && echo "no C library sine or cosine in ${#built[@]} libraries and programs"
exit $status
