#!/usr/bin/env python3
"""Writes the administrative template of the policy values the programs read.

    tools/gen_policy_template.py [--root TREE] OUT_DIR

OUT_DIR/murvo-desktop.admx and OUT_DIR/en-US/murvo-desktop.adml, as an administrator copies
them into the group policy central store (PolicyDefinitions) or imports them into a device
manager. The key and the value names come from the one list the programs read,
src/platform/policy_values.h; this file holds only the words around them, and refuses a list
that names a value it has no words for, or words for a value the list does not name.
"""
import pathlib
import re
import sys
from xml.sax.saxutils import escape, quoteattr

# The files the facts are read from, under the tree's root (this one unless --root says).
VALUES_HEADER = "src/platform/policy_values.h"
POLICY_HEADER = "src/config/policy.h"
READER_SOURCE = "src/win32/policy_values.cpp"

NAMESPACE = "Murvo.Policies.Desktop"
PREFIX = "murvodesktop"
CATEGORY = "MurvoDesktop"
FILE_NAME = "murvo-desktop"


def codeFacts(root):
    """The key, the value names in their order, and the lengths the code holds a text to."""
    header = (root / VALUES_HEADER).read_text()
    key = re.search(r'policyKey\[\]\s*=\s*"((?:[^"\\]|\\.)*)"', header)
    values = re.findall(r'^\s*X\(\w+,\s*"(\w+)"\)', header, re.M)
    support = re.search(r"supportTextCharacters\s*=\s*(\d+)", (root / POLICY_HEADER).read_text())
    units = re.search(r"valueUnits\s*=\s*(\d+)", (root / READER_SOURCE).read_text())
    if not (key and values and support and units):
        raise SystemExit("gen_policy_template: the policy key, values or lengths are no longer "
                         "where this script reads them")
    return {
        "key": key.group(1).encode().decode("unicode_escape"),
        "values": values,
        "supportCharacters": int(support.group(1)),
        "textUnits": int(units.group(1)) - 1,  # the reader's buffer holds the NUL too
    }


# The words of each policy, by value name: its title, its explanation of what Enabled does
# (paragraphs), what Disabled and Not configured do, the label of its box, and the element that
# writes the value. Disabled removes the value (group policy deletes the values of a policy's
# elements), even where a policy object of lower precedence enables it; Not configured leaves
# the value to whatever else sets it.
WORDS = {
    "ConfigFile": {
        "title": "Location of gateway.conf",
        "explain": [
            "Names the gateway.conf that every start of Claude Code through the Murvo Desktop "
            "trampoline reads, in place of the MURVO_DESKTOP_CONF environment variable and of "
            ".murvo\\desktop\\gateway.conf in the user's profile. A user cannot point the "
            "trampoline at a file of their own while this policy is set.",
            "Give a full path: a drive and a folder (C:\\ProgramData\\Murvo\\gateway.conf) or a "
            "share (\\\\server\\share\\gateway.conf). Environment variables such as "
            "%ProgramData% are expanded as Windows expands them. A relative or empty value is "
            "ignored, and the trampoline says so on every start; with the failure policy set to "
            "closed, such a start is refused.",
        ],
        "disabled": "no location is set here: the trampoline finds gateway.conf as it does "
                    "without this policy, from MURVO_DESKTOP_CONF or in the user's profile, "
                    "unless the other part of group policy sets a location.",
        "notConfigured": "this policy object sets no location; one set elsewhere still counts, "
                         "and without one the trampoline finds gateway.conf as it always has.",
        "label": "Full path of gateway.conf:",
        "element": "text",
        "expandable": True,
    },
    "FailurePolicy": {
        "title": "Failure policy when no gateway can be used",
        "explain": [
            "Closed: every start that would run Claude Code without the gateway is refused "
            "instead (exit status 78), with its reason: no gateway.conf, a gateway.conf that "
            "cannot be read, no usable gateway in it, or a Location of gateway.conf policy that "
            "is ignored. A failure_policy = open line in gateway.conf cannot open what this "
            "policy closes.",
            "Open: Claude Code starts unrouted in those cases, after a line that says why, as it "
            "does without this policy; a failure_policy = closed line in gateway.conf still "
            "closes.",
        ],
        "disabled": "no failure policy is set here: gateway.conf alone decides (open unless it "
                    "has a failure_policy = closed line), unless the other part of group policy "
                    "sets one.",
        "notConfigured": "this policy object sets no failure policy; one set elsewhere still "
                         "counts, and without one gateway.conf alone decides.",
        "label": "When no gateway can be used:",
        "element": "enum",
        "items": [("closed", "Refuse to start Claude Code (closed)"),
                  ("open", "Start Claude Code unrouted (open)")],
    },
    "SupportText": {
        "title": "Support line",
        "explain": [
            "One line the trampoline writes after every refusal and after every notice that "
            "Claude Code starts unrouted, so that a user knows whom to ask: for example "
            "\"Blocked? Ask the IT service desk, extension 1234\".",
            "Line breaks, control characters and formatting characters (the bidirectional ones "
            "among them) are left out, and at most {supportCharacters} characters are shown.",
            "Without a support line, a start that a policy keeps from routing is followed "
            "instead by a line that says the organisation's policy set this up and names the "
            "gateway.conf looked for.",
        ],
        "disabled": "no support line is set here, so such starts get that line instead, "
                    "unless the other part of group policy sets a support line.",
        "notConfigured": "this policy object sets no support line; one set elsewhere still "
                         "counts, and without one such starts get that line instead.",
        "label": "Support line:",
        "element": "text",
        "expandable": False,
    },
}


def admx(facts):
    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<policyDefinitions xmlns:xsd="http://www.w3.org/2001/XMLSchema"'
        ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" revision="1.0" schemaVersion="1.0"'
        ' xmlns="http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions">',
        "  <policyNamespaces>",
        '    <target prefix="%s" namespace="%s" />' % (PREFIX, NAMESPACE),
        "  </policyNamespaces>",
        '  <resources minRequiredRevision="1.0" />',
        "  <supportedOn>",
        "    <definitions>",
        '      <definition name="SUPPORTED_Windows10" displayName="$(string.SUPPORTED_Windows10)" />',
        "    </definitions>",
        "  </supportedOn>",
        "  <categories>",
        '    <category name="%s" displayName="$(string.%s)" />' % (CATEGORY, CATEGORY),
        "  </categories>",
        "  <policies>",
    ]
    for name in facts["values"]:
        words = WORDS[name]
        lines += [
            '    <policy name="%s" class="Both" displayName="$(string.%s)"'
            ' explainText="$(string.%s_Explain)" presentation="$(presentation.%s)" key=%s>'
            % (name, name, name, name, quoteattr(facts["key"])),
            '      <parentCategory ref="%s" />' % CATEGORY,
            '      <supportedOn ref="SUPPORTED_Windows10" />',
            "      <elements>",
        ]
        if words["element"] == "text":
            length = facts["supportCharacters"] if name == "SupportText" else facts["textUnits"]
            lines.append('        <text id="%s" valueName="%s" required="true" maxLength="%d"%s />'
                         % (name, name, length, ' expandable="true"' if words["expandable"] else ""))
        else:
            lines.append('        <enum id="%s" valueName="%s" required="true">' % (name, name))
            for value, _ in words["items"]:
                lines += [
                    '          <item displayName="$(string.%s_%s)">' % (name, value),
                    "            <value><string>%s</string></value>" % value,
                    "          </item>",
                ]
            lines.append("        </enum>")
        lines += ["      </elements>", "    </policy>"]
    lines += ["  </policies>", "</policyDefinitions>", ""]
    return "\r\n".join(lines)


# Said of every policy: which of its two places counts.
BOTH_PARTS = ("Under Computer Configuration the value is the machine's, under User Configuration "
              "the user's; where both are set, the machine's counts.")


def explanation(words):
    """The paragraphs of a policy's explanation: what Enabled, Disabled and Not configured do."""
    return words["explain"] + ["Disabled: " + words["disabled"],
                               "Not configured: " + words["notConfigured"], BOTH_PARTS]


def adml(facts):
    strings = [
        ("SUPPORTED_Windows10", "At least Windows 10"),
        (CATEGORY, "Murvo Desktop"),
    ]
    presentations = []
    for name in facts["values"]:
        words = WORDS[name]
        strings.append((name, words["title"]))
        explain = "\n\n".join(explanation(words)).format(**facts)
        strings.append((name + "_Explain", explain))
        if words["element"] == "enum":
            strings += [("%s_%s" % (name, value), shown) for value, shown in words["items"]]
            presentations.append(
                '      <presentation id="%s">\r\n'
                '        <dropdownList refId="%s" noSort="true" defaultItem="0">%s</dropdownList>\r\n'
                "      </presentation>" % (name, name, escape(words["label"])))
        else:
            presentations.append(
                '      <presentation id="%s">\r\n'
                '        <textBox refId="%s">\r\n'
                "          <label>%s</label>\r\n"
                "        </textBox>\r\n"
                "      </presentation>" % (name, name, escape(words["label"])))
    lines = [
        '<?xml version="1.0" encoding="utf-8"?>',
        '<policyDefinitionResources xmlns:xsd="http://www.w3.org/2001/XMLSchema"'
        ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" revision="1.0" schemaVersion="1.0"'
        ' xmlns="http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions">',
        "  <displayName>Murvo Desktop</displayName>",
        "  <description>Routing of Claude Code through the Murvo gateway</description>",
        "  <resources>",
        "    <stringTable>",
    ]
    lines += ['      <string id="%s">%s</string>' % (key, escape(text).replace("\n", "\r\n"))
              for key, text in strings]
    lines += ["    </stringTable>", "    <presentationTable>"]
    lines += presentations
    lines += ["    </presentationTable>", "  </resources>", "</policyDefinitionResources>", ""]
    return "\r\n".join(lines)


def main():
    arguments = sys.argv[1:]
    root = pathlib.Path(__file__).resolve().parent.parent
    if len(arguments) == 3 and arguments[0] == "--root":
        root = pathlib.Path(arguments[1])
        arguments = arguments[2:]
    if len(arguments) != 1:
        raise SystemExit("usage: " + __doc__.strip().splitlines()[2].strip())
    facts = codeFacts(root)
    for name, words in WORDS.items():
        if not (words.get("disabled") and words.get("notConfigured")):
            raise SystemExit("gen_policy_template: %s does not say what Disabled and Not "
                             "configured do" % name)
    if sorted(facts["values"]) != sorted(WORDS):
        raise SystemExit("gen_policy_template: the code reads %s; this script has words for %s"
                         % (", ".join(facts["values"]), ", ".join(sorted(WORDS))))
    out = pathlib.Path(arguments[0])
    (out / "en-US").mkdir(parents=True, exist_ok=True)
    (out / (FILE_NAME + ".admx")).write_bytes(admx(facts).encode("utf-8"))
    (out / "en-US" / (FILE_NAME + ".adml")).write_bytes(adml(facts).encode("utf-8"))


if __name__ == "__main__":
    main()
