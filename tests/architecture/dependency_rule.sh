#!/usr/bin/env bash
# The dependency rule, checked on every #include of the tree:
#   - every platform file lives in a module folder, and a module includes only itself and the
#     modules it may use (the map below, drawn in docs/engine.md); only platform/sdl/ includes SDL;
#     platform/ includes no game or app folder;
#   - an internal/ header is included by its own module, by the modules that may use that module,
#     by tests/ and by bench/, and by nothing else;
#   - the game folders include the public headers of the platform modules (not the backends,
#     platform/sdl/ and platform/web/, nor internal ones), their own folders' headers and the C++ standard library, nothing else;
#   - compat/web/ (the standard headers the web toolchain lacks) is reached through the standard
#     headers' names alone: only its own tests include it by path.
# Prints one line per breach (file:line: the include and the rule) and fails when there is any.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root" || exit 2

# The module map: each module and the modules it may use.
modules=(core io audio motion canvas services sdl web)
declare -A may_use=(
  [core]=""
  [io]="core"
  [audio]="core io"
  [motion]="core io"
  [canvas]="core io motion"
  [services]="core io"
  [sdl]="core io audio motion canvas services"
  [web]="core io audio motion canvas services"
)
game_modules="core|io|audio|motion|canvas|services"

game_dirs=(util tween sound services dance team screens)
game_pattern=$(IFS='|'; echo "${game_dirs[*]}")

# C++ standard library headers (and the C headers in their <cname> form).
std_headers=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
 cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal
 cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected
 filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
 iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue
 random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack
 stdexcept stop_token streambuf string string_view syncstream system_error thread tuple type_traits typeindex
 typeinfo unordered_map unordered_set utility valarray variant vector version "

breaches=0
breach() {
  echo "$1: $2"
  breaches=$((breaches + 1))
}

# Every include line of the tracked C++ sources as "file:line:header" with the quotes or brackets.
includes() {
  git ls-files -- "$@" | grep -E '\.(h|cpp)$' | while read -r f; do
    grep -nE '^[[:space:]]*#[[:space:]]*include' "$f" | sed -E "s|^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*(.*)$|$f:\1:\2|; s|[[:space:]]*//.*$||"
  done
}

is_module() { [[ -n ${may_use[$1]+set} ]]; }

while IFS= read -r f; do
  breach "$f" "every platform file lives in a module folder (platform/MODULE/, docs/engine.md)"
done < <(git ls-files -- 'platform/*' | grep -E '^platform/[^/]+\.(h|cpp)$')

while IFS= read -r entry; do
  where=${entry%:*}
  header=${entry##*:}
  module=$(echo "$where" | cut -d/ -f2)
  is_module "$module" || continue  # reported above, or not a module's file
  if [[ $header =~ ^\<SDL ]]; then
    [ "$module" = sdl ] || breach "$where" "$header: only platform/sdl/ includes SDL"
  elif [[ $header =~ ^\"($game_pattern|app)/ ]]; then
    breach "$where" "$header: platform/ includes nothing above it"
  elif [[ $header =~ ^\"platform/([a-z_]+)/ ]]; then
    used=${BASH_REMATCH[1]}
    if ! is_module "$used"; then
      breach "$where" "$header: platform headers live in a module folder"
    elif [ "$used" != "$module" ] && [[ " ${may_use[$module]} " != *" $used "* ]]; then
      breach "$where" "$header: the $module module may use ${may_use[$module]:-no other module}"
    fi
  elif [[ $header =~ ^\"platform/ ]]; then
    breach "$where" "$header: platform headers live in a module folder"
  fi
done < <(includes platform)

game_paths=()
for d in "${game_dirs[@]}"; do [ -d "$d" ] && game_paths+=("$d"); done
if [ ${#game_paths[@]} -gt 0 ]; then
  while IFS= read -r entry; do
    where=${entry%:*}
    header=${entry##*:}
    if [[ $header =~ ^\<([^>]+)\>$ ]]; then
      [[ $std_headers == *" ${BASH_REMATCH[1]} "* ]] && continue
      breach "$where" "$header: game code includes no third-party header"
    elif [[ $header =~ ^\"platform/(sdl|web)/ || $header =~ /internal/ ]]; then
      breach "$where" "$header: game code includes the platform's public headers only"
    elif [[ $header =~ ^\"platform/($game_modules)/[a-z_]+\.h\"$ || $header =~ ^\"($game_pattern)/[a-z_/]+\.h\"$ ]]; then
      continue
    else
      breach "$where" "$header: game code includes platform/MODULE/*.h, game headers and the standard library only"
    fi
  done < <(includes "${game_paths[@]}")
fi

while IFS= read -r entry; do
  where=${entry%:*}
  header=${entry##*:}
  case "$where" in platform/* | tests/* | bench/*) continue ;; esac
  if [[ $header =~ /internal/ ]]; then
    breach "$where" "$header: internal headers stay inside the platform layer"
  fi
done < <(git ls-files -- '*.h' '*.cpp' | grep -vE '^(platform|tests|bench)/' | while read -r f; do
  grep -nE '^[[:space:]]*#[[:space:]]*include' "$f" | sed -E "s|^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*(.*)$|$f:\1:\2|; s|[[:space:]]*//.*$||"
done)

while IFS= read -r entry; do
  where=${entry%:*}
  header=${entry##*:}
  case "$where" in tests/compat/* | compat/*) continue ;; esac
  if [[ $header =~ ^\"compat/ ]]; then
    breach "$where" "$header: compat/web/ is reached through the standard headers' names, never by its path"
  fi
done < <(git ls-files -- '*.h' '*.cpp' | while read -r f; do
  grep -nE '^[[:space:]]*#[[:space:]]*include' "$f" | sed -E "s|^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*(.*)$|$f:\1:\2|; s|[[:space:]]*//.*$||"
done)

if [ "$breaches" -gt 0 ]; then
  echo "$breaches include(s) break the dependency rule (docs/conventions.md, Dependencies)."
  exit 1
fi
echo "dependency rule holds"
