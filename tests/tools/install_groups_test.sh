#!/bin/bash
# What each way in installs: tools/play.sh and `install-deps.sh play` only
# what building and playing the game needs (never the browser tests' node
# modules), `web` the page's build besides, `all` everything. Run on a copy of
# the scripts with the system's package tools stood in for by ones that only
# write down what they are asked (every package missing), so nothing on this
# machine is installed or changed.
. "$(dirname "$0")/../lib.sh"
root=$work/checkout
mkdir -p "$root/tools" "$work/bin"
cp "$source/tools/install-deps.sh" "$source/tools/play.sh" "$root/tools/"
cp "$source/package-lock.json" "$root/"
log=$work/asked.log
stand_in() {  # NAME BODY: a program on PATH that writes down its call, then BODY
  printf '#!/bin/bash\necho "%s $*" >>"%s"\n%s\n' "$1" "$log" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stand_in dpkg-query 'exit 1'
stand_in apt-get 'exit 0'
stand_in sudo 'exec "$@"'
stand_in tee 'cat >/dev/null'
stand_in npm 'mkdir -p node_modules'
# The build makes a game that only says it started.
stand_in cmake 'if [ "$1" = --build ]; then mkdir -p "$2"; printf "#!/bin/sh\necho the game plays\n" >"$2/vantrel"; chmod +x "$2/vantrel"; fi'
export PATH=$work/bin:$PATH

# group | asked for | never asked for (packages, or "npm ci")
cases=(
  "play|libsdl2-dev libpng-dev libgif-dev g++|emscripten chromium googletest libmpfr-dev postgresql npm;ci"
  "web|libsdl2-dev emscripten dpkg-dev|chromium googletest libmpfr-dev postgresql npm;ci"
  "all|libsdl2-dev emscripten chromium googletest libmpfr-dev xvfb postgresql npm;ci|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r group wanted unwanted <<<"$c"
  : >"$log"
  rm -rf "$root/node_modules"
  "$root/tools/install-deps.sh" "$group" >"$work/out" 2>&1 || fail "install-deps $group: exit $?: $(tail -2 "$work/out")"
  installed=$(grep '^apt-get .*install' "$log")
  for p in $wanted; do
    p=${p//;/ }
    if [ "$p" = "npm ci" ]; then
      grep -q '^npm ci' "$log" || fail "install-deps $group: no npm ci"
    else
      grep -qw -- "$p" <<<"$installed" || fail "install-deps $group: $p not installed"
    fi
  done
  for p in $unwanted; do
    p=${p//;/ }
    if [ "$p" = "npm ci" ]; then
      grep -q '^npm ci' "$log" && fail "install-deps $group: runs npm ci"
    else
      grep -qw -- "$p" <<<"$installed" && fail "install-deps $group: installs $p"
    fi
  done
  echo "install-deps $group: $(wc -w <<<"$installed") words to apt-get; npm ci: $(grep -c '^npm ci' "$log")"
done

# Playing: the play group, the game built and started, no node modules.
: >"$log"
rm -rf "$root/node_modules"
said=$("$root/tools/play.sh" 2>&1) || fail "play.sh: exit $?: $said"
[ "$(tail -1 <<<"$said")" = "the game plays" ] || fail "play.sh did not start the game: $said"
grep -q '^npm' "$log" && fail "play.sh runs npm: $(grep '^npm' "$log")"
grep -q '^apt-get .*install.*chromium' "$log" && fail "play.sh installs the browser tests' chromium"
grep -q '^apt-get .*install.*libsdl2-dev' "$log" || fail "play.sh does not install the window's SDL2"
[ ! -e "$root/node_modules" ] || fail "play.sh made node_modules"
"$root/tools/install-deps.sh" bogus >/dev/null 2>"$work/err" && fail "install-deps takes an unknown group"
[ "$(cat "$work/err")" = "install-deps: unknown group 'bogus' (play, web or all)" ] ||
  fail "an unknown group was told as: $(cat "$work/err")"
