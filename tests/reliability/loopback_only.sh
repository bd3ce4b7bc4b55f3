#!/bin/sh
# Every connection of zibs stays on 127.0.0.1, seen by strace (connect and sendto with an
# address): a default headless run, and a run against the local online server whose
# director reply sends modules to other hosts (addresses and names, among them a module the
# run asks for) and which answers a request with a redirect to another host. Skipped (77)
# without strace or when it cannot trace here.
#   loopback_only.sh ZIBS BUNDLE FAKESERVICES CATALOGUE
zibs="$1"; bundle="$2"; fake="$3"; catalogue="$4"
command -v strace >/dev/null 2>&1 || { echo "loopback_only: no strace; skipped"; exit 77; }
strace -f -e trace=none -o /dev/null true 2>/dev/null || { echo "loopback_only: strace cannot trace here; skipped"; exit 77; }
dir=$(mktemp -d)
fake_pid=
trap '[ -n "$fake_pid" ] && kill $fake_pid 2>/dev/null; wait 2>/dev/null; [ -n "$LOOPBACK_KEEP" ] && cp "$dir"/*.trace "$dir"/*.log "$LOOPBACK_KEEP"/; rm -rf "$dir"' EXIT
fail() { echo "loopback_only: $*"; exit 1; }
# The leak check does not work under a tracer.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Lines of a trace that reach an address other than 127.0.0.1 / ::1 (a local socket's
# path is no address), or a name server even there: a look-up of a name goes on from it.
# A connection refused before it was made leaves no line.
foreign() {
  awk '/connect\(|sendto\(/ && /sa_family=AF_INET6?/ &&
       (/_port=htons\(53\)/ || !/inet_addr\("127\.0\.0\.1"\)|inet_pton\(AF_INET6, "::1"/)' "$1"
}
# The addresses a trace connected or sent to (ports left out), for the log.
addresses() {
  grep -E 'connect\(|sendto\(' "$1" | grep -oE 'sa_family=AF_[A-Z0-9]+, [^}]*' \
    | sed -E 's/sin6?_port=htons\([0-9]+\), //; s/nl_pid=.*//' | sort | uniq -c
}

# A default run: a fresh home, no local server.
home="$dir/default"
mkdir -p "$home"
strace -f -qq -e trace=connect,sendto -o "$dir/default.trace" \
  "$zibs" --headless --bundle "$bundle" --home "$home" --frames 300 >"$dir/default.out" 2>"$dir/default.log" \
  || { tail -20 "$dir/default.log"; fail "the default run failed"; }
echo "default run, addresses reached:"; addresses "$dir/default.trace"
[ -z "$(foreign "$dir/default.trace")" ] || { foreign "$dir/default.trace" | head; fail "the default run reached another host"; }

# Against the local server: modules on other hosts, by address and by name (the s2s module,
# which the run asks; a name is never looked up), and the switches' request redirected to
# another host.
"$fake" --catalogue "$catalogue" --port-file "$dir/port" --log "$dir/requests" \
  --module zentari.tracking=http://192.0.2.10 --module zentari.s2s=http://s2s.zibs-online.internal:8080 \
  --module zentari.user=http://services.example.com --module vxg.url=http://[2001:db8::1] \
  --redirect /director/api/core/getSwitchesBasedOnSellId=http://192.0.2.10/director/api/core/getSwitchesBasedOnSellId \
  2>"$dir/fake.log" &
fake_pid=$!
i=0
while [ ! -s "$dir/port" ]; do
  i=$((i + 1)); [ $i -gt 200 ] && { cat "$dir/fake.log"; fail "the local server did not start"; }
  sleep 0.1
done
home="$dir/online"
mkdir -p "$home"
printf '{"directorURL": "%s"}\n' "$(cat "$dir/port")" >"$home/online.json"
strace -f -qq -e trace=connect,sendto -o "$dir/online.trace" \
  "$zibs" --headless --bundle "$bundle" --home "$home" --frames 300 >"$dir/online.out" 2>"$dir/online.log" \
  || { tail -20 "$dir/online.log"; fail "the run against the local server failed"; }
kill $fake_pid; wait $fake_pid; fake_pid=
echo "run against the local server, addresses reached:"; addresses "$dir/online.trace"
[ -z "$(foreign "$dir/online.trace")" ] || { foreign "$dir/online.trace" | head; fail "the run reached another host"; }
# The run met both: the director's reply and the redirect.
grep -q '^/director/api/iphone/getDirectionByBundle$' "$dir/requests" || fail "the director was not asked"
grep -q '^/director/api/core/getSwitchesBasedOnSellId$' "$dir/requests" || fail "the redirected request was not made"
grep -q 'redirect to "192.0.2.10" refused' "$dir/online.log" \
  || { grep -i "loopback\|refused" "$dir/online.log" | head; fail "no refused redirect in the log"; }
for host in 192.0.2.10 s2s.zibs-online.internal 2001:db8::1; do
  grep -q "\"$host\" is not on the loopback interface; not contacted" "$dir/online.log" \
    || { grep -i "loopback" "$dir/online.log" | head; fail "the module address $host was not met and refused"; }
done
echo "loopback_only: both runs reached 127.0.0.1 only"
