/*
 * Returns the weight page as one fixed HTML document; it takes no parameters, so every request
 * gets the same bytes.
 */
#include "network/remote_page.h"

namespace tx::network {

// The script reads the key from the part after '#' and opens an event stream at
// /api/weight/stream, passing the key as klucz. It shows the station, text, unit, mass and steady
// fields of each "weight" event's JSON; an event that fails to parse is dropped. show ignores a
// message not newer than the last one by epoch, then seq: after 5/9, another 5/9 or a 4/99 is
// dropped, while 5/10 or 6/0 is shown. Each shown message restarts a 1.5 s timer that falls back
// to the no-signal text.
QByteArray remote_page_html() {
    return QByteArrayLiteral(R"html(<!DOCTYPE html>
<html lang="pl">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Waga</title>
<style>
  html, body { margin: 0; height: 100%; background: #000; color: #2f2; font-family: sans-serif; }
  body { display: flex; flex-direction: column; align-items: center; justify-content: center; }
  #station { color: #aaa; font-size: 4vw; }
  #weight { font-size: 18vw; font-weight: bold; font-variant-numeric: tabular-nums; white-space: nowrap; }
  #weight.nosignal { color: #f33; }
  #unit { font-size: 6vw; color: #ccc; }
  #steady { font-size: 3vw; color: #888; min-height: 4vw; }
  #info { font-size: 2vw; color: #f88; min-height: 3vw; }
</style>
</head>
<body>
<div id="station"></div>
<div><span id="weight" class="nosignal">- - - - -</span> <span id="unit"></span></div>
<div id="steady"></div>
<div id="info"></div>
<script>
"use strict";
const NO_SIGNAL = "- - - - -";
const weight = document.getElementById("weight");
const unit = document.getElementById("unit");
const steady = document.getElementById("steady");
const info = document.getElementById("info");
const station = document.getElementById("station");
let last = null;   // {epoch, seq} of the newest message shown
let stale = null;

function noSignal(text) {
  weight.textContent = NO_SIGNAL;
  weight.className = "nosignal";
  steady.textContent = "";
  if (text !== undefined) info.textContent = text;
}

function show(m) {
  if (last && (m.epoch < last.epoch || (m.epoch === last.epoch && m.seq <= last.seq))) return;
  last = {epoch: m.epoch, seq: m.seq};
  station.textContent = m.station;
  weight.textContent = m.text;
  weight.className = m.text === NO_SIGNAL ? "nosignal" : "";
  unit.textContent = m.unit;
  steady.textContent = m.mass === null ? "" : (m.steady ? "stabilna" : "");
  info.textContent = "";
  clearTimeout(stale);
  stale = setTimeout(() => noSignal("Brak danych z wagi"), 1500);
}

// A key typed into the address afterwards takes effect at once.
window.addEventListener("hashchange", () => location.reload());
const key = decodeURIComponent(location.hash.slice(1));
if (!key) {
  noSignal("Dopisz klucz do adresu strony: /#klucz");
} else {
  const source = new EventSource("/api/weight/stream?klucz=" + encodeURIComponent(key));
  source.addEventListener("weight", (e) => {
    try { show(JSON.parse(e.data)); } catch (err) { }
  });
  source.onerror = () => { if (!stale) noSignal("Brak połączenia ze stanowiskiem"); };
  stale = setTimeout(() => noSignal("Brak danych z wagi"), 1500);
}
</script>
</body>
</html>
)html");
}

} // namespace tx::network
