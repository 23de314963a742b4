// Holds the hiding of a gateway URL's userinfo to what a WHATWG URL parser (Node's, as Claude
// Code's runtime has it) reads as user name and password: neither may show. Forms the parser
// refuses are held to the secret the administrator meant, which stands in their names.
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
];

const shown = execFileSync(process.argv[2], { input: urls.join("\n") + "\n" })
  .toString()
  .split("\n");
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
console.log(`${urls.length} URLs, ${failures} failures`);
process.exit(failures ? 1 : 0);
