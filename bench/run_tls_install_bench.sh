#!/usr/bin/env bash
# The install over TLS with real round trips (needs root, nginx, vde2,
# openssl, iproute2 and curl: scripts/setup.sh installs them).
#
#   bench/run_tls_install_bench.sh [--rounds 3] [--delays "10 40"] [--build build/perf] [--keep]
#
# Makes three network namespaces of its own (client 10.77.0.1, wire, server
# 10.77.0.2; only addresses inside them are used), joined through
# vde_switch as a hub and wirefilter, which delays each direction by the
# given milliseconds (this kernel has no netem), so "10 40" gives round
# trips of 20 and 80 ms. Debian's nginx serves the generated 1.20.1-sized
# version over TLS 1.3 with a throwaway certificate authority: HTTP/2 (and
# HTTP/1.1 by ALPN) on port 8443, HTTP/1.1 only on 8444. Then, per delay,
# bench/tls_install_bench runs in the client namespace: Quarn's cold install
# at 16 and 64 in flight against curl --parallel --http2 at the same, with
# the connections and full handshakes each made. Everything it starts it
# ends by pid, and the namespaces go with it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

rounds=3
delays="10 40"
build=build/perf
keep=0
while (($#)); do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --delays) delays=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--rounds N] [--delays \"MS MS\"] [--build DIR] [--keep]" >&2; exit 2 ;;
  esac
done
[ -d "$build" ] || build=build/test
[ -d "$build" ] || cmake --preset test >/dev/null
cmake --build "$build" --target tls_install_bench >/dev/null
bin="$root/$build/bench/tls_install_bench"

state=$(mktemp -d /tmp/quarn-tls-bench-XXXXXX)
chmod 755 "$state"  # nginx's workers read the served files
C=qtc$$ W=qtw$$ S=qts$$

cleanup() {
  [ -s "$state/nginx.pid" ] && kill "$(cat "$state/nginx.pid")" 2>/dev/null || true
  [ -s "$state/wirefilter.pgid" ] && kill -- -"$(cat "$state/wirefilter.pgid")" 2>/dev/null || true
  [ -s "$state/vde_switch.pid" ] && kill "$(cat "$state/vde_switch.pid")" 2>/dev/null || true
  sleep 0.5
  for n in "$C" "$W" "$S"; do ip netns del "$n" 2>/dev/null || true; done
  if ((keep)); then echo "kept $state"; else rm -rf "$state"; fi
}
trap cleanup EXIT

# The certificate authority and the server's certificate, for this run only.
pki="$state/pki"
mkdir -p "$pki"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj "/CN=Quarn benchmark CA" -keyout "$pki/ca.key" -out "$pki/ca.crt" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=10.77.0.2" \
  -keyout "$pki/server.key" -out "$pki/server.csr" 2>/dev/null
printf '%s\n' "subjectAltName=IP:10.77.0.2" "basicConstraints=CA:FALSE" \
  "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" >"$pki/ext.cnf"
openssl x509 -req -in "$pki/server.csr" -CA "$pki/ca.crt" -CAkey "$pki/ca.key" \
  -CAcreateserial -days 2 -extfile "$pki/ext.cnf" -out "$pki/server.crt" 2>/dev/null

"$bin" mirror "$state"

# client --veth-- [wire: bridge, tap] -- vde_switch (hub) -- wirefilter -- [tap, bridge] --veth-- server
for n in "$C" "$W" "$S"; do ip netns add "$n"; ip -n "$n" link set lo up; done
ip link add c0 netns "$C" type veth peer name c1 netns "$W"
ip link add s0 netns "$S" type veth peer name s1 netns "$W"
ip -n "$W" link add brC type bridge
ip -n "$W" link add brS type bridge
ip -n "$W" tuntap add dev tA mode tap
ip -n "$W" tuntap add dev tB mode tap
ip -n "$W" link set c1 master brC
ip -n "$W" link set tA master brC
ip -n "$W" link set s1 master brS
ip -n "$W" link set tB master brS
for d in c1 s1 tA tB brC brS; do ip -n "$W" link set "$d" up; done
ip -n "$C" addr add 10.77.0.1/24 dev c0
ip -n "$C" link set c0 up
ip -n "$S" addr add 10.77.0.2/24 dev s0
ip -n "$S" link set s0 up
# Fixed neighbours: no address resolution through the delaying hub.
mac_c=$(ip -n "$C" -br link show c0 | awk '{print $3}')
mac_s=$(ip -n "$S" -br link show s0 | awk '{print $3}')
ip -n "$C" neigh replace 10.77.0.2 lladdr "$mac_s" dev c0 nud permanent
ip -n "$S" neigh replace 10.77.0.1 lladdr "$mac_c" dev s0 nud permanent
ip netns exec "$W" vde_switch --daemon --hub --tap tA --sock "$state/vde.ctl" \
  --pidfile "$state/vde_switch.pid" </dev/null >"$state/vde_switch.log" 2>&1
sleep 0.5

set_delay() {
  [ -s "$state/wirefilter.pgid" ] && kill -- -"$(cat "$state/wirefilter.pgid")" 2>/dev/null || true
  sleep 0.3
  ip netns exec "$W" setsid -f sh -c "echo \$\$ > '$state/wirefilter.pgid';
    sleep infinity | wirefilter -v '$state/vde.ctl:tap://tB' -d $1" \
    </dev/null >"$state/wirefilter.log" 2>&1
  sleep 0.5
}

cat >"$state/nginx.conf" <<EOF
worker_processes 4;
pid $state/nginx.pid;
error_log $state/error.log warn;
daemon on;
events { worker_connections 8192; }
http {
    default_type application/octet-stream;
    sendfile on; tcp_nopush on;
    keepalive_requests 100000; keepalive_timeout 60s;
    client_body_temp_path $state/tmp-body; proxy_temp_path $state/tmp-proxy;
    fastcgi_temp_path $state/tmp-fcgi; uwsgi_temp_path $state/tmp-uwsgi; scgi_temp_path $state/tmp-scgi;
    log_format link '\$msec \$server_port \$connection \$connection_requests \$ssl_session_reused '
                    '\$server_protocol \$status \$body_bytes_sent "\$request_uri"';
    access_log $state/access.log link;
    ssl_certificate $pki/server.crt;
    ssl_certificate_key $pki/server.key;
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_session_cache shared:bench:10m;
    ssl_session_tickets on;
    http2_max_concurrent_streams 128;
    server { listen 10.77.0.2:8443 ssl http2; root $state/srv; }
    server { listen 10.77.0.2:8444 ssl; root $state/srv; }
}
EOF
ip netns exec "$S" nginx -c "$state/nginx.conf" -e "$state/error.log"
sleep 0.5

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds per delay"
for d in $delays; do
  set_delay "$d"
  # A TCP connect takes one round trip.
  rtt=$(for k in 1 2 3 4 5; do
    ip netns exec "$C" curl -so /dev/null -w '%{time_connect} ' --cacert "$pki/ca.crt" \
      https://10.77.0.2:8443/
  done)
  echo "link: $d ms each way ($((2 * d)) ms round trip); TCP connects took (s): $rtt"
  ip netns exec "$C" "$bin" run "$state" --ca "$pki/ca.crt" --log "$state/access.log" \
    --rounds "$rounds" --label "$((2 * d)) ms round trip"
done
