/*
 * Builds the console's HTML page from a fixed template by putting the token wherever the mark
 * stands. In the browser, the script asks /log for entries above the last number it showed, then
 * waits a second before asking again; a failed request is dropped and the same number is asked for
 * next time. Text from the form goes to /run, and the reply is shown as a line in the same log.
 * Both requests carry the token as a header.
 */
#include "engine/console/ConsolePage.h"

namespace Engine {

namespace {
// Stands twice in the template: in the visible label and in the script's token constant.
constexpr const char* kTokenMark = "@TOKEN@";
}  // namespace

// The token goes in without escaping, into HTML text and a quoted script string alike, so it must
// hold no character special to either; hex digits meet this.
std::string ConsolePage(const std::string& token) {
  static const std::string page = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Debug console</title>
<style>
body { font-family: monospace; margin: 0; display: flex; flex-direction: column; height: 100vh; }
#log { flex: 1; overflow-y: auto; padding: 4px 8px; white-space: pre-wrap; background: #111; color: #ddd; }
.Warning { color: #fc3; } .Error { color: #f66; } .answer { color: #6cf; }
form { display: flex; gap: 4px; padding: 4px; }
textarea { flex: 1; height: 4em; }
#token { padding: 2px 8px; background: #333; color: #aaa; }
</style>
</head>
<body>
<div id="token">Console token: @TOKEN@</div>
<div id="log"></div>
<form id="run">
<select id="runner">
<option value="main">Lua: container</option>
<option value="other">Lua: sub-game</option>
</select>
<textarea id="text" placeholder="Lua text; Ctrl+Enter runs it"></textarea>
<button type="submit">Run</button>
</form>
<script>
"use strict";
const token = "@TOKEN@";
const log = document.getElementById("log");
let last = 0;
function show(text, cls) {
  const line = document.createElement("div");
  line.className = cls;
  line.textContent = text;  // never markup: log lines carry outside text
  const atEnd = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
  log.appendChild(line);
  while (log.childNodes.length > 2000) log.removeChild(log.firstChild);
  if (atEnd) log.scrollTop = log.scrollHeight;
}
async function poll() {
  try {
    const r = await fetch("/log?after=" + last, {headers: {"X-Console-Token": token}});
    if (r.ok) {
      const data = await r.json();
      for (const e of data.entries) show("[" + e.level + "] " + e.message, e.level);
      last = data.last;
    }
  } catch (e) {}
  setTimeout(poll, 1000);
}
async function run(ev) {
  ev.preventDefault();
  const text = document.getElementById("text").value;
  const runner = document.getElementById("runner").value;
  try {
    const r = await fetch("/run?runner=" + runner, {method: "POST", body: text,
                          headers: {"X-Console-Request": "1", "X-Console-Token": token,
                                    "Content-Type": "text/plain; charset=utf-8"}});
    show("> " + (await r.text()), "answer");
  } catch (e) {
    show("> " + e, "Error");
  }
}
document.getElementById("run").addEventListener("submit", run);
document.getElementById("text").addEventListener("keydown", ev => {
  if (ev.key === "Enter" && ev.ctrlKey) run(ev);
});
poll();
</script>
</body>
</html>
)HTML";
  // The template is static and shared by later calls, so the token goes into a copy.
  std::string out = page;
  // The search resumes behind the inserted text: a 32-digit token put in at position p continues
  // at p + 32, so inserted text is never searched again.
  for (size_t at = out.find(kTokenMark); at != std::string::npos; at = out.find(kTokenMark, at + token.size()))
    out.replace(at, std::char_traits<char>::length(kTokenMark), token);
  return out;
}

}  // namespace Engine
