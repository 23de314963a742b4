#!/usr/bin/env python3
"""The administrative template names exactly the key and the values the code reads.

    tests/ci/policy_template_test.py TREE

Makes the template with tools/gen_policy_template.py, parses both files, and holds them to
what the code says: the key and value names of src/platform/policy_values.h, the words of the
failure policy that src/config/policy.cpp compares with, the length SupportText is cut to and
the longest text the Win32 reader takes; every string and presentation the template refers to
is defined, every box refers to an element of its policy, and every explanation says what
Disabled and Not configured do. Then the generator is seen to
refuse a tree whose list names a value it has no words for.
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

NS = {"p": "http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions"}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def generate(tree, out):
    return subprocess.run([sys.executable, str(tree / "tools/gen_policy_template.py"),
                           "--root", str(tree), str(out)], capture_output=True, text=True)


def main():
    tree = pathlib.Path(sys.argv[1]).resolve()
    header = (tree / "src/platform/policy_values.h").read_text()
    key = re.search(r'policyKey\[\]\s*=\s*"([^"]*)"', header).group(1).replace("\\\\", "\\")
    names = re.findall(r'^\s*X\(\w+,\s*"(\w+)"\)', header, re.M)
    words = set(re.findall(r'foldEqual\(value, "(\w+)"\)', (tree / "src/config/policy.cpp").read_text()))
    support = int(re.search(r"supportTextCharacters = (\d+)", (tree / "src/config/policy.h").read_text()).group(1))
    units = int(re.search(r"valueUnits = (\d+)", (tree / "src/win32/policy_values.cpp").read_text()).group(1))
    check(names and words and key.startswith("SOFTWARE\\Policies\\"), "the code's list was not found")

    with tempfile.TemporaryDirectory() as scratch:
        out = pathlib.Path(scratch)
        made = generate(tree, out / "policy")
        check(made.returncode == 0, "the generator failed: " + made.stderr)
        admx = ElementTree.parse(out / "policy/murvo-desktop.admx").getroot()
        adml = ElementTree.parse(out / "policy/en-US/murvo-desktop.adml").getroot()

        policies = admx.findall("p:policies/p:policy", NS)
        check([p.get("name") for p in policies] == names,
              "policies %s, the code reads %s" % ([p.get("name") for p in policies], names))
        check({p.get("key") for p in policies} == {key}, "a policy names another key than " + key)
        for policy in policies:
            name = policy.get("name")
            check(policy.get("class") == "Both", name + ": not for the machine and the user both")
            elements = list(policy.find("p:elements", NS))
            check([e.get("valueName") for e in elements] == [name],
                  name + ": writes %s" % [e.get("valueName") for e in elements])
            element = elements[0]
            kind = element.tag.split("}")[1]
            if name == "FailurePolicy":
                shown = {v.text for v in element.findall("p:item/p:value/p:string", NS)}
                check(kind == "enum" and shown == words,
                      "FailurePolicy offers %s, the code compares with %s" % (shown, words))
            else:
                check(kind == "text", name + ": not a text")
                want = support if name == "SupportText" else units - 1
                check(element.get("maxLength") == str(want),
                      "%s: maxLength %s, the code takes %d" % (name, element.get("maxLength"), want))
                check((element.get("expandable") == "true") == (name == "ConfigFile"),
                      name + ": REG_EXPAND_SZ only for ConfigFile")

        strings = {s.get("id") for s in adml.findall("p:resources/p:stringTable/p:string", NS)}
        explanations = {s.get("id"): s.text or "" for s in
                        adml.findall("p:resources/p:stringTable/p:string", NS)}
        presentations = {p.get("id"): p for p in
                         adml.findall("p:resources/p:presentationTable/p:presentation", NS)}
        text = (out / "policy/murvo-desktop.admx").read_text()
        for ref in re.findall(r"\$\(string\.(\w+)\)", text):
            check(ref in strings, "the ADMX refers to an undefined string " + ref)
        for ref in re.findall(r"\$\(presentation\.(\w+)\)", text):
            check(ref in presentations, "the ADMX refers to an undefined presentation " + ref)
        for policy in policies:
            ids = {e.get("id") for e in policy.find("p:elements", NS)}
            shown = presentations.get(policy.get("name"))
            if shown is not None:
                check({box.get("refId") for box in shown} == ids,
                      policy.get("name") + ": its presentation shows other elements")
            check(policy.get("name") + "_Explain" in strings, policy.get("name") + ": no explanation")
            # What each of the three states does, each said in a paragraph of its own.
            explain = explanations.get(policy.get("name") + "_Explain", "")
            paragraphs = [p.strip() for p in explain.replace("\r\n", "\n").split("\n\n")]
            for state in ("Disabled: ", "Not configured: "):
                said = [p for p in paragraphs if p.startswith(state)]
                check(len(said) == 1 and len(said[0]) > len(state) + 20,
                      "%s: its explanation does not say what %s does"
                      % (policy.get("name"), state.rstrip(": ")))

        # A value the code reads and the template has no words for is refused, not left out.
        broken = out / "broken"
        for part in ("tools/gen_policy_template.py", "src/platform/policy_values.h",
                     "src/config/policy.h", "src/win32/policy_values.cpp"):
            (broken / part).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy(tree / part, broken / part)
        values = broken / "src/platform/policy_values.h"
        values.write_text(values.read_text().replace(
            'X(supportText, "SupportText")', 'X(supportText, "SupportText") \\\n  X(extra, "Extra")'))
        refused = generate(broken, out / "refused")
        check(refused.returncode != 0 and "Extra" in refused.stderr,
              "a value without words was not refused: " + refused.stderr)

    for failure in failures:
        print("policy template: FAIL " + failure)
    if failures:
        sys.exit(1)
    print("policy template: %s under %s, as the code reads them" % (", ".join(names), key))


if __name__ == "__main__":
    main()
