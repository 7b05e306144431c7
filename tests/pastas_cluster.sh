#!/usr/bin/env bash
# tools/pg-cluster never uses a folder it did not make for itself: a link given as the cluster's
# folder, a folder of another user, or a kept socket or data folder that is now a link, belongs to
# someone else or is open to others is refused (or replaced), never followed or handed over with
# chown; the folders it makes outside the project are fresh (mktemp), private and its own.
#   pastas_cluster.sh SCRATCH_FOLDER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pgc="$here/../tools/pg-cluster"
base=$(realpath -m "${1:?scratch folder}")
rm -rf "$base"; mkdir -p "$base"
falhas=0
falha() { echo "FAIL: $*"; falhas=$((falhas + 1)); }
recusa() {  # recusa DESCRIPTION COMMAND...: the command must fail
  local d=$1; shift
  if out=$("$@" 2>&1); then falha "$d: accepted ($out)"; fi
}
root=0; [ "$(id -u)" = 0 ] && root=1
owner=$(id -un); [ $root = 1 ] && owner=postgres

# A link given as the cluster's folder is refused, not followed.
mkdir -p "$base/alvo"
ln -s "$base/alvo" "$base/link"
recusa "link as the cluster's folder" "$pgc" env "$base/link"

# A folder of another user is refused and keeps its owner.
if [ $root = 1 ]; then
  mkdir -p "$base/alheia"; chown nobody: "$base/alheia"
  recusa "another user's folder" "$pgc" env "$base/alheia"
  [ "$(stat -c %U "$base/alheia")" = nobody ] || falha "another user's folder was handed over"
fi

# A path too long for a socket: no predictable shared name is invented.
longo="$base/$(printf 'p%.0s' $(seq 1 80))/cluster"
mkdir -p "$(dirname "$longo")"
recusa "socket folder never made" "$pgc" env "$longo"

# A kept socket folder that is a link, open to others or someone else's is not used.
mkdir -p "$longo"; [ $root = 1 ] && chown -h postgres: "$longo"
for caso in link aberta alheia; do
  p=$(mktemp -d /tmp/kovra-pg.XXXXXXXXXX)
  case $caso in
    link) rm -rf "$p"; ln -s "$base/alvo" "$p" ;;
    aberta) chmod 755 "$p"; [ $root = 1 ] && chown -h postgres: "$p" ;;
    alheia) chmod 700 "$p"; [ $root = 1 ] && chown -h nobody: "$p" || chmod 755 "$p" ;;
  esac
  printf '%s\n' "$p" > "$longo/socket"
  recusa "kept socket folder ($caso)" "$pgc" env "$longo"
  rm -rf "$p"
done
rm -f "$longo/socket"

# Started there, the socket lives in a fresh private folder of the cluster's owner.
if "$pgc" start "$longo" --fast >/dev/null 2>"$base/start.err"; then
  eval "$("$pgc" env "$longo")"
  case "$PGHOST" in /tmp/kovra-pg.*) ;; *) falha "socket folder $PGHOST" ;; esac
  [ -d "$PGHOST" ] && [ ! -L "$PGHOST" ] && [ "$(stat -c %U:%a "$PGHOST")" = "$owner:700" ] \
    || falha "socket folder $PGHOST is not private: $(stat -c %U:%a "$PGHOST" 2>&1)"
  psql -X -tAc "SELECT 1" >/dev/null 2>&1 || falha "the cluster is not reached through $PGHOST"
  "$pgc" stop "$longo"
  rm -rf "$PGHOST"
else
  falha "start with a long path: $(cat "$base/start.err")"
fi
rm -rf "$base"

if [ $falhas = 0 ]; then echo "pastas_cluster: 1 passed, 0 failed"; exit 0; fi
echo "pastas_cluster: 0 passed, 1 failed"; exit 1
