#!/usr/bin/env python3
"""Lists the longest function bodies in the C++ sources under the given folders.

  tools/longest_functions/longest_functions.py [-n 10] [folder...]

Counts lines from a function's name to its closing brace. It counts braces
outside comments and literals and takes a '{' as a function body when the
text before it ends in a parameter list (with qualifiers or a constructor's
initialisers), so lambdas and blocks count toward the function they are in.
"""
import argparse
import os
import re

KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof",
            "static_assert", "requires", "noexcept", "throw", "new", "delete"}


def blank_comments_and_literals(src):
    out, i, n = [], 0, len(src)
    while i < n:
        if src.startswith("//", i):
            j = src.find("\n", i)
            j = n if j < 0 else j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif src[i] == '"' and i > 0 and src[i - 1] == "R":
            m = re.match(r'"([^(]*)\(', src[i:])
            end = src.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
        elif src[i] in "\"'" and not (src[i] == "'" and i > 0 and src[i - 1].isalnum()):
            q, j = src[i], i + 1
            while j < n and src[j] != q and src[j] != "\n":
                j += 2 if src[j] == "\\" else 1
            j += 1
        else:
            out.append(src[i])
            i += 1
            continue
        out.append(re.sub(r"[^\n]", " ", src[i:j]))
        i = j
    return "".join(out)


def matching_open(s, close):
    depth = 0
    for k in range(close, -1, -1):
        if s[k] == ")":
            depth += 1
        elif s[k] == "(":
            depth -= 1
            if depth == 0:
                return k
    return -1


def function_name(s, brace):
    """The name of the function whose body opens at `brace`, or None."""
    k = brace - 1
    while k >= 0 and s[k].isspace():
        k -= 1
    # Qualifiers and a trailing return type between ')' and '{'.
    tail_end = k + 1
    while k >= 0 and s[k] not in "){};":
        k -= 1
    if k < 0 or s[k] != ")":
        return None
    tail = s[k + 1:tail_end]
    if tail.strip() and not re.fullmatch(r"\s*((const|override|final|noexcept|mutable)\s*)*(->\s*[\w:<>,\s\*&]+)?", tail):
        return None
    # A constructor's initialisers: step back over "name(args)" groups to the ':'.
    while True:
        open_ = matching_open(s, k)
        if open_ < 0:
            return None
        m = re.search(r"([\w:~]+|operator\s*\S+)\s*$", s[:open_])
        if not m:
            return None
        name = m.group(1)
        before = s[:m.start()].rstrip()
        if before.endswith(",") or (before.endswith(":") and not before.endswith("::")):
            k = before.rfind(")")
            if k < 0:
                return None
            continue
        if name.split("::")[-1] in KEYWORDS or before.endswith(("=", "(", ",", "[", "return")):
            return None
        return name


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-n", type=int, default=10)
    ap.add_argument("folders", nargs="*",
                    default=["app", "engine", "data", "script", "battle", "scenes", "platform", "tools",
                             "bench", "fuzz"])
    args = ap.parse_args()
    rows = []
    for folder in args.folders:
        for dirpath, _, files in os.walk(folder):
            for f in files:
                if not f.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, f)
                s = blank_comments_and_literals(open(path, encoding="utf-8", errors="replace").read())
                stack = []
                for i, c in enumerate(s):
                    if c == "{":
                        inside = any(stack)
                        name = None if inside else function_name(s, i)
                        if name:
                            start = s.rfind(name, 0, i)
                            stack.append((name, s.count("\n", 0, start) + 1))
                        else:
                            stack.append(None)
                    elif c == "}" and stack:
                        top = stack.pop()
                        if top:
                            end = s.count("\n", 0, i) + 1
                            rows.append((end - top[1] + 1, f"{path}:{top[1]}", top[0]))
    for length, where, name in sorted(rows, key=lambda r: -r[0])[:args.n]:
        print(f"{length:4d}  {name}  {where}")


if __name__ == "__main__":
    main()
