#!/bin/sh
# Installs the build into a temporary prefix, checks that every file is in its standard
# place and valid (desktop-file-validate, appstreamcli validate), then runs the installed
# service and program: the program must find its installed engine and sign in.
#
#   check-install.sh BUILD_DIR APP_ID
set -eu
build=$1
app=$2
work=$(mktemp -d)
service_pid=
cleanup() {
    [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

for file in bin/Qelu bin/qelu-service share/applications/$app.desktop share/metainfo/$app.metainfo.xml \
    share/icons/hicolor/16x16/apps/$app.png share/icons/hicolor/48x48/apps/$app.png \
    share/icons/hicolor/256x256/apps/$app.png; do
    [ -s "$prefix/$file" ] || fail "missing $file"
done
engine=$(find "$prefix" -name libQeluDll.so -path '*/qelu/*' | head -n 1)
[ -n "$engine" ] || fail "missing the engine (lib/qelu/libQeluDll.so)"
[ -x "$prefix/bin/Qelu" ] || fail "bin/Qelu is not executable"

desktop=$prefix/share/applications/$app.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
grep -q '^Name=' "$desktop" || fail "no English name"
grep -q '^Name\[zh_CN\]=' "$desktop" || fail "no Chinese name"
grep -q "^Icon=$app\$" "$desktop" || fail "the icon is not $app"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" || fail "appstreamcli validate"

# The installed programs work from the prefix.
data=$work/service
home=$work/home
mkdir -p "$data" "$home"
"$prefix/bin/qelu-service" --listen 127.0.0.1:0 --data "$data" --seed-demo >"$work/service.log" 2>&1 &
service_pid=$!
tries=0
until grep -q 'listening on' "$work/service.log"; do
    tries=$((tries + 1))
    [ $tries -le 300 ] || { cat "$work/service.log"; fail "the installed service did not start"; }
    sleep 0.1
done
port=$(sed -n 's/.*listening on [0-9.]*:\([0-9]*\),.*/\1/p' "$work/service.log")
password=$(sed -n 's/.*password \([^ ]*\) .*/\1/p' "$work/service.log")
[ -n "$port" ] && [ -n "$password" ] || { cat "$work/service.log"; fail "no port or password from the service"; }
printf '[Service]\nHost=127.0.0.1\nPort=%s\n' "$port" >"$home/Qelu.ini"
printf '%s\n' "$password" | QELU_HOME=$home QT_QPA_PLATFORM=offscreen QELU_NO_KEYRING=1 QELU_STARTUP_PROBE=1 \
    timeout 120 "$prefix/bin/Qelu" --password-stdin demo >"$work/client.log" 2>&1 || true
grep -q 'main-panel-shown' "$work/client.log" || { cat "$work/client.log"; fail "the installed program did not sign in"; }
echo "installed into a prefix and checked: $(cd "$prefix" && find . -type f | wc -l) files"
