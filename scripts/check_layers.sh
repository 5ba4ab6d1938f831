#!/usr/bin/env bash
# Fails when the tree breaks its layering:
#   platform <- kit <- game, actors, steering <- app
# Inside platform, the kit-facing interfaces (platform/sdk) must not reach the
# stand-ins behind them, and nothing but the composition root (platform/runtime)
# and app may reach a stand-in folder (platform/desktop, platform/web, platform/sdl);
# the browser's pieces (platform/web) build on the desktop stand-ins they replace parts of.
#
# It reads what both builds (desktop and browser) may compile:
#  - every #include of every file under the layers' folders, tracked or not, in any
#    preprocessor branch: "a/b.h" from the tree's root, a path relative to the
#    including file ("../../x.h"), <a/b.h>, and the same names against every
#    include root inside the tree that a CMake file names; an include it cannot
#    read (a macro) fails;
#  - the CMake files (CMakeLists.txt, cmake/*.cmake, fuzz/, tests/, bench/): each
#    library that skybounce_library makes takes the layer of its folders and may
#    link (DEPS, target_link_libraries) or be shown (skybounce_expose) only its own
#    layer and the ones below; no library gets an include root inside the tree
#    beside its own; the program's sources (the browser build's too) lie in the
#    layers' folders.
# Usage: check_layers.sh [TREE]   (default: this script's tree)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

LAYERS=(platform kit game actors steering app)
# The SDK stand-in sets a build may pick (SKYBOUNCE_STANDINS).
STANDINS="desktop web"

# The layer of a path in the tree into LAYER (-1: none).
layer_of() {
    case "$1" in
        platform/*) LAYER=0 ;;
        kit/*) LAYER=1 ;;
        game/* | actors/* | steering/*) LAYER=2 ;;
        app/*) LAYER=3 ;;
        *) LAYER=-1 ;;
    esac
}

# Why `from` (a path in the tree) may not reach `to`, into WHY (empty: it may).
why_not() {
    local from=$1 to=$2 own
    WHY=""
    layer_of "$from"
    local lower=$LAYER
    layer_of "$to"
    if ((LAYER > lower)); then
        WHY="a lower layer reaches a higher one"
    elif [[ $to == platform/desktop/* || $to == platform/web/* || $to == platform/sdl/* ]]; then
        own=${from#platform/}
        own=platform/${own%%/*}
        [[ $from == platform/web/* && $to == platform/desktop/* ]] && return
        [[ $from == platform/runtime/* || $from == app/* || $to == "$own"/* ]] && return
        WHY="only the composition root picks the stand-ins"
    fi
}

# "a/./b/../c" into NORM ("a/c"); fails when the path leaves the tree.
normalize() {
    local part parts out=()
    IFS=/ read -ra parts <<<"$1"
    for part in ${parts[@]+"${parts[@]}"}; do
        case "$part" in
            "" | .) ;;
            ..) ((${#out[@]})) || return 1; unset 'out[-1]' ;;
            *) out+=("$part") ;;
        esac
    done
    local IFS=/
    NORM="${out[*]}"
}

bad=0
declare -A said
fail() {
    [[ -n ${said[$1]:-} ]] && return
    said[$1]=1
    echo "$1" >&2
    bad=1
}

# ---------------------------------------------------------------- the CMake files

cmake_files=()
for f in cmake/*.cmake CMakeLists.txt fuzz/CMakeLists.txt tests/CMakeLists.txt bench/CMakeLists.txt; do
    [[ -f $f ]] && cmake_files+=("$f")
done

# Prints one record a line: LIB name layer-folders..., LINK name dep, EXPOSE name dir,
# ROOT file target dir, SRC file path. Paths in the tree start with @ROOT@.
records=$(awk -v standins="$STANDINS" '
function reset_file(f,   d) {
    curfile = f
    d = f; sub(/\/?[^\/]*$/, "", d)
    # Files under cmake/ are included from the root, where they run.
    if (d == "cmake") d = ""
    vars["CMAKE_CURRENT_SOURCE_DIR"] = d == "" ? "@ROOT@" : "@ROOT@/" d
    curdir = vars["CMAKE_CURRENT_SOURCE_DIR"]
}
# One token into a list of words (SUBSEP-separated): every ${VAR} with a known
# value is replaced by each of its words; an unknown one stays as ?VAR?.
function expand(tok,   s, e, name, pre, post, n, w, i, out, sub_) {
    s = index(tok, "${")
    if (!s) return tok
    e = index(substr(tok, s), "}")
    if (!e) return tok
    name = substr(tok, s + 2, e - 3)
    pre = substr(tok, 1, s - 1)
    post = substr(tok, s + e)
    if (!(name in vars)) return expand(pre "?" name "?" post)
    n = split(vars[name], w, " ")
    if (n == 0) return expand(pre post)
    out = ""
    for (i = 1; i <= n; i++) {
        sub_ = expand(pre w[i] post)
        out = out (out == "" ? "" : SUBSEP) sub_
    }
    return out
}
# The arguments of a command into words[1..nwords], quotes removed, variables expanded.
function tokenize(args,   i, c, tok, inq, have, n, parts, k, m) {
    nwords = 0; tok = ""; inq = 0; have = 0
    for (i = 1; i <= length(args) + 1; i++) {
        c = i <= length(args) ? substr(args, i, 1) : " "
        if (inq) {
            if (c == "\\") { i++; tok = tok substr(args, i, 1); continue }
            if (c == "\"") { inq = 0; continue }
            tok = tok c; continue
        }
        if (c == "\"") { inq = 1; have = 1; continue }
        if (c ~ /[ \t\n]/) {
            if (have || tok != "") {
                m = split(expand(tok), parts, SUBSEP)
                for (k = 1; k <= m; k++) words[++nwords] = parts[k]
            }
            tok = ""; have = 0; continue
        }
        tok = tok c; have = 1
    }
}
function in_tree(p) { return p == "@ROOT@" || substr(p, 1, 7) == "@ROOT@/" }
function rel(p) { return p == "@ROOT@" ? "" : substr(p, 8) }
function source_path(p) {
    if (in_tree(p)) return p
    if (p ~ /^[A-Za-z0-9_.\/-]+\.(cpp|cc|c|h)$/) return curdir "/" p
    return ""
}
function run(name, args,   i, j, k, mode, lib, dirs, d, p, body, n, cmds, parts, a, val) {
    if (name == "function") { infn++; return }
    if (name == "endfunction") { infn--; return }
    if (infn > 0) return
    if (curpass == 1 && name != "macro" && name != "endmacro" && inmacro == "") return
    if (name == "macro") {
        tokenize(args)
        inmacro = words[1]; macro_params[inmacro] = ""
        for (i = 2; i <= nwords; i++) macro_params[inmacro] = macro_params[inmacro] " " words[i]
        macro_body[inmacro] = ""
        return
    }
    if (name == "endmacro") { inmacro = ""; return }
    if (inmacro != "") { macro_body[inmacro] = macro_body[inmacro] name "\001" args "\002"; return }
    if (name in macro_body) {
        tokenize(args)
        n = split(macro_params[name], parts, " ")
        for (i = 1; i <= n; i++) vars[parts[i]] = words[i]
        n = split(macro_body[name], cmds, "\002")
        for (i = 1; i < n; i++) { split(cmds[i], a, "\001"); run(a[1], a[2]) }
        return
    }
    if (name == "foreach") {
        tokenize(args)
        val = ""
        for (i = 2; i <= nwords; i++) if (words[i] != "IN" && words[i] != "LISTS" && words[i] != "ITEMS") val = val " " words[i]
        loopvar[++nloops] = words[1]; vars[words[1]] = val
        return
    }
    if (name == "endforeach") { if (nloops) delete vars[loopvar[nloops--]]; return }
    tokenize(args)
    if (name == "set" && nwords >= 1) {
        if (words[1] in fixed) return
        val = ""
        for (i = 2; i <= nwords; i++) {
            if (words[i] == "CACHE" || words[i] == "PARENT_SCOPE") break
            val = val " " words[i]
        }
        vars[words[1]] = val
        return
    }
    if (name == "list" && nwords >= 2 && words[1] == "APPEND") {
        for (i = 3; i <= nwords; i++) vars[words[2]] = vars[words[2]] " " words[i]
        return
    }
    if (name == "file" && (words[1] == "GLOB" || words[1] == "GLOB_RECURSE")) {
        val = ""
        for (i = 3; i <= nwords; i++) {
            if (words[i] ~ /^(CONFIGURE_DEPENDS|FOLLOW_SYMLINKS|LIST_DIRECTORIES|true|false)$/) continue
            val = val " " words[i]
            if (in_tree(words[i])) print "SRC", curfile, words[i]
        }
        vars[words[2]] = val
        return
    }
    if (name == "skybounce_library") {
        lib = words[1]; mode = ""; dirs = ""
        for (i = 2; i <= nwords; i++) {
            if (words[i] ~ /^(DIRS|FILES|EXCLUDE|DEPS)$/) { mode = words[i]; continue }
            if (mode == "DIRS") { dirs = dirs " " words[i]; print "SRC", curfile, "@ROOT@/" words[i] }
            if (mode == "FILES") {
                d = words[i]; sub(/\/[^\/]*$/, "", d); dirs = dirs " " d
                print "SRC", curfile, "@ROOT@/" words[i]
            }
            if (mode == "DEPS") print "LINK", lib, words[i]
        }
        print "LIB", lib dirs
        return
    }
    if (name == "target_link_libraries") {
        for (i = 2; i <= nwords; i++)
            if (words[i] !~ /^(PUBLIC|PRIVATE|INTERFACE)$/) print "LINK", words[1], words[i]
        return
    }
    if (name == "skybounce_expose") {
        for (i = 2; i <= nwords; i++) print "EXPOSE", words[1], words[i]
        return
    }
    if (name == "target_include_directories" || name == "include_directories") {
        for (i = (name == "include_directories" ? 1 : 2); i <= nwords; i++)
            if (in_tree(words[i])) print "ROOT", curfile, (name == "include_directories" ? "*" : words[1]), rel(words[i])
        return
    }
    if (name == "add_executable" || name == "add_library" || name == "target_sources") {
        for (i = 2; i <= nwords; i++) { p = source_path(words[i]); if (p != "") print "SRC", curfile, p }
        return
    }
    # -I options anywhere else.
    for (i = 1; i <= nwords; i++) {
        p = words[i]
        if (sub(/^-(I|iquote|isystem)/, "", p) && in_tree(p)) print "ROOT", curfile, "*", rel(p)
    }
}
BEGIN {
    vars["SB_ROOT"] = vars["CMAKE_SOURCE_DIR"] = vars["PROJECT_SOURCE_DIR"] = "@ROOT@"
    fixed["SB_ROOT"] = fixed["CMAKE_SOURCE_DIR"] = fixed["PROJECT_SOURCE_DIR"] = fixed["CMAKE_CURRENT_SOURCE_DIR"] = 1
    # Each build picks one stand-in set: check every one.
    vars["SKYBOUNCE_STANDINS"] = standins
    fixed["SKYBOUNCE_STANDINS"] = 1
}
# The files are read twice: the macros first, then everything.
FNR == 1 { if (NR > 1) parse(); curpass = pass; reset_file(FILENAME); text = ""; inq = 0 }
{
    # Comments go; quoted text (which may span lines) stays.
    line = $0; out = ""
    for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (inq) {
            out = out c
            if (c == "\\") { i++; out = out substr(line, i, 1) }
            else if (c == "\"") inq = 0
            continue
        }
        if (c == "\"") inq = 1
        else if (c == "#") break
        out = out c
    }
    text = text out "\n"
}
END { if (NR > 0) parse() }
# The file text into commands: name(arguments), parentheses nested.
function parse(   i, n, c, name, depth, start, inq2) {
    n = length(text); i = 1
    while (i <= n) {
        c = substr(text, i, 1)
        if (c !~ /[A-Za-z_]/) { i++; continue }
        start = i
        while (i <= n && substr(text, i, 1) ~ /[A-Za-z0-9_]/) i++
        name = tolower(substr(text, start, i - start))
        while (i <= n && substr(text, i, 1) ~ /[ \t\n]/) i++
        if (substr(text, i, 1) != "(") continue
        depth = 1; start = ++i; inq2 = 0
        while (i <= n && depth > 0) {
            c = substr(text, i, 1)
            if (inq2) { if (c == "\\") i++; else if (c == "\"") inq2 = 0 }
            else if (c == "\"") inq2 = 1
            else if (c == "(") depth++
            else if (c == ")") depth--
            i++
        }
        run(name, substr(text, start, i - start - 1))
    }
}
' pass=1 "${cmake_files[@]}" pass=2 "${cmake_files[@]}")

# Each library's folders: one layer, named by the first.
declare -A lib_dir
while read -r kind lib dirs; do
    [[ $kind == LIB ]] || continue
    first=""
    for dir in $dirs; do
        if [[ -z $first ]]; then
            first=$dir
            layer_of "$first/"
            own=$LAYER
        else
            layer_of "$dir/"
            ((LAYER == own)) || fail "$lib: compiles $first and $dir (one library, one layer: its folders see each other's headers)"
        fi
    done
    [[ -n $first ]] && lib_dir[$lib]=$first
done <<<"$records"

# What each library links and is shown, the include roots, what the builds compile.
roots=()
while read -r kind a b c; do
    case "$kind" in
        LINK)
            [[ -n ${lib_dir[$a]:-} && -n ${lib_dir[$b]:-} ]] || continue
            why_not "${lib_dir[$a]}/" "${lib_dir[$b]}/"
            [[ -n $WHY ]] && fail "$a links $b (${lib_dir[$a]} -> ${lib_dir[$b]}: $WHY)"
            ;;
        EXPOSE)
            [[ -n ${lib_dir[$a]:-} ]] || continue
            why_not "${lib_dir[$a]}/" "$b/"
            [[ -n $WHY ]] && fail "$a is shown $b (${lib_dir[$a]} -> $b: $WHY)"
            ;;
        ROOT)
            [[ -n ${lib_dir[$b]:-} ]] && fail "$a: $b gets the include root ${c:-.} (a library sees only its own folders and what it links)"
            [[ -n $c ]] && roots+=("$c")
            ;;
        SRC)
            path=${b#@ROOT@/}
            top=${path%%/*}
            # tests/, bench/ and fuzz/ build their own programs, which may include any layer.
            [[ $a == */* && $top == "${a%%/*}" ]] && continue
            [[ " ${LAYERS[*]} " == *" $top "* ]] ||
                fail "$a: compiles $path, outside the folders the layering check reads (${LAYERS[*]})"
            ;;
    esac
done <<<"$records"

# ---------------------------------------------------------------- the includes

re_include='^[[:space:]]*#[[:space:]]*include(_next)?[[:space:]]*(.*)$'
re_quoted='^"([^"]+)"'
re_angled='^<([^>]+)>'
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    [[ ${rest#*:} =~ $re_include ]] || continue
    spec=${BASH_REMATCH[2]}
    candidates=()
    if [[ $spec =~ $re_quoted ]]; then
        target=${BASH_REMATCH[1]}
        # The including file's folder first, as the compiler looks.
        if normalize "${file%/*}/$target"; then
            [[ -f $NORM ]] && candidates+=("$NORM")
        else
            # Out of the tree and perhaps back in through the checkout's own folder.
            real=$(realpath -m -- "$PWD/${file%/*}/$target")
            [[ $real == "$PWD"/* && -f $real ]] && candidates+=("${real#"$PWD"/}")
        fi
    elif [[ $spec =~ $re_angled ]]; then
        target=${BASH_REMATCH[1]}
    else
        fail "$file:$line: an include the layering check cannot read: $spec"
        continue
    fi
    # From the tree's root by name (present or not), from the other roots when present.
    normalize "$target" && candidates+=("$NORM")
    for root in ${roots[@]+"${roots[@]}"}; do
        normalize "$root/$target" && [[ -f $NORM ]] && candidates+=("$NORM")
    done
    for p in ${candidates[@]+"${candidates[@]}"}; do
        why_not "$file" "$p"
        if [[ -n $WHY ]]; then
            [[ $p != "$target" ]] && WHY="$p: $WHY"
            fail "$file:$line: includes $target ($WHY)"
            break
        fi
    done
done < <(grep -rnIE '^\s*#\s*include' -- "${LAYERS[@]}")

if ((bad)); then
    echo "layering check failed: platform <- kit <- game, actors, steering <- app" >&2
    exit 1
fi
echo "layering check passed"
