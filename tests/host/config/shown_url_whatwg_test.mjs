// Holds the hiding of a gateway URL's userinfo, query and fragment to what a WHATWG URL parser
// (Node's, as Claude Code's runtime has it) reads as user name, password, query and fragment:
// none may show. Forms the parser refuses are held to the secret the administrator meant,
// which stands in their names. And a URL the rule accepts is one the parser reads.
//   node shown_url_whatwg_test.mjs SHOWN_URL_TOOL
import { execFileSync } from "node:child_process";

const urls = [
  "https://user:SECRET01@gw.example/v1",
  "https://SECRET02@gw.example",
  "https://a@b:SECRET03@gw.example:8443/v1?x=1",
  "http://u:SECRET04@127.0.0.1:8080",
  "https:///user:SECRET05@gw.example/v1",
  "https:////user:SECRET06@gw.example/v1",
  "https:\\\\user:SECRET07@gw.example/v1",
  "https:/\\user:SECRET08@gw.example",
  "https:user:SECRET09@gw.example",
  "HTTPS://user:SECRET10@gw.example",
  "https://user:pa/SECRET11@gw.example/",
  "https://user:pa\\SECRET12@gw.example/",
  "https://user:pa?SECRET13@gw.example/",
  "https://user:pa#SECRET14@gw.example/",
  "https://user:SECRET15@@gw.example/",
  "https://us%40er:SECRET16@gw.example/",
  "https://USER17:@gw.example/",
  "https:\t//user:SECRET18@gw.example/",
  "https://gw.example/v1",
  "https://gw.example/users/a@b",
  "https://gw.example/v1?key=SECRET19",
  "https://gw.example/v1#SECRET20",
  "https://u:SECRET21@gw.example/v1?k=SECRET22#SECRET23",
  "https://gw.example?to=a@SECRET24",
  "https://user:SECRET25\uFF20gw.example/v1",
  "https://gw.example:99999/v1",
  "https://gw.example:65535/v1",
  "https://gw.example:abc/v1",
  "https://gw.example:/v1",
  "https://:443/v1",
  "https://user@/v1",
  "https:///gw.example/v1",
  "https://[::1]:8443/v1",
  "http://localhost:65536/v1",
  "http://localhost:8080/v1?k=SECRET26",
];

const rows = execFileSync(process.argv[2], { input: urls.join("\n") + "\n" })
  .toString()
  .split("\n");
const accepted = rows.map((row) => row.split("\t")[0] === "1");
const shown = rows.map((row) => row.slice(row.indexOf("\t") + 1));
let failures = 0;
urls.forEach((url, i) => {
  const secrets = [...url.matchAll(/(SECRET|USER)\d\d/g)].map((m) => m[0]);
  let parsed = null;
  try {
    parsed = new URL(url);
  } catch {
    // Not a URL to the parser: only the secrets named in it are held.
  }
  if (parsed) {
    for (const part of [parsed.username, parsed.password]) {
      if (part) secrets.push(part, decodeURIComponent(part));
    }
    for (const part of [parsed.search.slice(1), parsed.hash.slice(1)]) {
      if (part) secrets.push(part);
    }
  } else if (accepted[i]) {
    console.log(`FAIL ${JSON.stringify(url)} is accepted, but a URL parser cannot read it`);
    failures++;
  }
  for (const secret of secrets) {
    if (shown[i].includes(secret)) {
      console.log(`FAIL ${JSON.stringify(url)} shows ${JSON.stringify(secret)}: ${shown[i]}`);
      failures++;
    }
  }
  // What the parser reads as the host stays in view, unless a "@" after it hides it too.
  const after = parsed ? parsed.pathname + parsed.search + parsed.hash : "";
  if (parsed && !after.includes("@") && !shown[i].toLowerCase().includes(parsed.hostname)) {
    console.log(`FAIL ${JSON.stringify(url)} hides the host ${parsed.hostname}: ${shown[i]}`);
    failures++;
  }
});
// A host in brackets is accepted exactly when the parser reads it, as an IPv6 address: the
// hand-picked forms, every text of up to five of the characters an address is written with,
// and every count of pieces with and without "::" and a dotted quad.
const bracketed = [
  "https://[TOKEN]/v1",
  "https://[]/v1",
  "https://[::1/v1",
  "https://a[::1]/v1",
  "https://[::1]x/v1",
  "https://[::1]]/v1",
  "https://gw]example/v1",
  "https://[::1]@gw.example/v1",
  "https://u@[::1]:8443/v1",
  "https://[2001:DB8::1]/v1",
  "https://[::ffff:192.0.2.1]:8443/v1",
  "https://[::1.2.3.04]/v1",
  "https://[::1.2.3.256]/v1",
  "https://[::1.2.3]/v1",
  "https://[12345::]/v1",
];
const characters = [":", "0", "1", "f", "."];
let texts = [""];
for (let length = 1; length <= 5; length++) {
  texts = texts.flatMap((text) => characters.map((c) => text + c));
  for (const text of texts) bracketed.push(`https://[${text}]/v1`);
}
for (let pieces = 0; pieces <= 9; pieces++) {
  const listed = Array.from({ length: pieces }, (_, i) => (i + 1).toString(16));
  for (const tail of [[], ["1.2.3.4"]]) {
    const all = listed.concat(tail);
    bracketed.push(`https://[${all.join(":")}]/v1`);
    for (let at = 0; at <= all.length; at++) {
      bracketed.push(`https://[${all.slice(0, at).join(":")}::${all.slice(at).join(":")}]/v1`);
    }
  }
}
const verdicts = execFileSync(process.argv[2], { input: bracketed.join("\n") + "\n" })
  .toString()
  .split("\n");
bracketed.forEach((url, i) => {
  let reads = true;
  try {
    new URL(url);
  } catch {
    reads = false;
  }
  const taken = verdicts[i].split("\t")[0] === "1";
  if (taken !== reads) {
    console.log(`FAIL ${JSON.stringify(url)} is ${taken ? "accepted" : "refused"}, but a URL parser ${reads ? "reads" : "cannot read"} it`);
    failures++;
  }
});
console.log(`${urls.length + bracketed.length} URLs, ${failures} failures`);
process.exit(failures ? 1 : 0);
