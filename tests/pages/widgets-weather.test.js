'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadEngine, memoryStorage, fakeFetch, settle } = require('./render-helpers.js');

const { VTD, hooks } = loadEngine();

function widget(fields) {
  return VTD.clean({ els: [Object.assign({ type: 'widget', kind: 'weather' }, fields)] }).els[0];
}

const NEW_YORK = { results: [{ latitude: 40.71427, longitude: -74.00597 }] };
function forecast(fields) {
  return Object.assign({
    current: { temperature_2m: 21.6, weather_code: 2, is_day: 1 },
    daily: { temperature_2m_max: [24.4], temperature_2m_min: [15.5] }
  }, fields);
}

// Every test starts with an empty weather cache and empty storage, and may set the service's answers.
function fresh(answer, stored) {
  hooks.weatherCache.clear();
  globalThis.localStorage = memoryStorage(stored);
  globalThis.fetch = fakeFetch(answer);
  return globalThis.fetch;
}

function serviceAnswer(url) {
  if (url.includes('/v1/search')) return NEW_YORK;
  return forecast();
}

async function drawWeather(el, opts) {
  hooks.widgetHTML(el, VTD.now(''), opts);
  await settle();
  return hooks.widgetHTML(el, VTD.now(''), opts);
}

test('one geocoding request per city, stored for every later page; then the forecast with its keys in order', async () => {
  const fetch = fresh(serviceAnswer);
  const html = await drawWeather(widget({ v: 'card' }), { tz: 'America/New_York', locale: 'en-GB' });
  assert.deepStrictEqual(fetch.calls, [
    'https://geocoding-api.open-meteo.com/v1/search?count=1&name=New%20York',
    'https://api.open-meteo.com/v1/forecast?latitude=40.71427&longitude=-74.00597' +
      '&current=temperature_2m,weather_code,is_day&daily=temperature_2m_max,temperature_2m_min' +
      '&forecast_days=1&timezone=auto'
  ]);
  assert.deepStrictEqual(JSON.parse(localStorage.getItem('vt-geo:New York')), { lat: 40.71427, lon: -74.00597 });
  assert.match(html, /<div class="wg-wt">22°<\/div><div class="wg-ws">New York · 24° \/ 16°<\/div>/);

  hooks.weatherCache.clear();   // another page of the same origin
  globalThis.fetch = fakeFetch(serviceAnswer);
  await drawWeather(widget({}), { tz: 'America/New_York', locale: 'en-GB' });
  assert.deepStrictEqual(globalThis.fetch.calls.map((u) => new URL(u).pathname), ['/v1/forecast']);
});

test('the temperature unit follows the widget, else the view\'s locale', async () => {
  const rows = [
    { unit: 'auto', locale: 'en-US', fahrenheit: true },
    { unit: 'auto', locale: 'EN-us', fahrenheit: true },
    { unit: 'auto', locale: 'en-GB', fahrenheit: false },
    { unit: 'f', locale: 'ko-KR', fahrenheit: true },
    { unit: 'c', locale: 'en-US', fahrenheit: false }
  ];
  for (const row of rows) {
    const fetch = fresh(serviceAnswer, { 'vt-geo:New York': '{"lat":40.7,"lon":-74}' });
    await drawWeather(widget({ unit: row.unit }), { tz: 'America/New_York', locale: row.locale });
    assert.strictEqual(fetch.calls.length, 1);
    assert.strictEqual(fetch.calls[0].endsWith('&temperature_unit=fahrenheit'), row.fahrenheit, JSON.stringify(row));
  }
});

test('zones without a city name show the placeholder and ask nothing', async () => {
  for (const [tz, city] of [['UTC', 'UTC'], ['Etc/GMT+5', 'GMT+5']]) {
    const fetch = fresh(serviceAnswer);
    const html = await drawWeather(widget({}), { tz, locale: 'en-GB' });
    assert.strictEqual(fetch.calls.length, 0);
    assert.match(html, new RegExp('<div class="wg-wt">--°</div><div class="wg-ws">' + city.replace('+', '\\+') + '</div>'));
  }
});

test('weather codes pick their icon, the moon for clear nights', () => {
  const rows = [[0, 1, 'sun'], [1, 0, 'moon'], [2, 1, 'pcloud'], [3, 1, 'cloud'], [45, 1, 'fog'], [61, 1, 'rain'],
    [81, 1, 'rain'], [73, 1, 'snow'], [85, 1, 'snow'], [95, 1, 'storm'], [83, 1, 'storm']];
  for (const [code, day, icon] of rows) assert.strictEqual(hooks.weatherIcon(code, !!day), icon, String(code));
});

test('a failed forecast shows the placeholder and is tried again after 5 minutes, a success after 30', async (t) => {
  t.mock.timers.enable({ apis: ['Date'], now: Date.UTC(2025, 0, 10, 12, 0) });
  let failing = true;
  const fetch = fresh((url) => (failing ? 503 : serviceAnswer(url)), { 'vt-geo:New York': '{"lat":40.7,"lon":-74}' });
  const el = widget({});
  const opts = { tz: 'America/New_York', locale: 'en-GB' };
  assert.match(await drawWeather(el, opts), /--°/);
  assert.strictEqual(fetch.calls.length, 1);
  t.mock.timers.tick(4 * 60000 + 59000);
  await drawWeather(el, opts);
  assert.strictEqual(fetch.calls.length, 1, 'no new try before 5 minutes');
  failing = false;
  t.mock.timers.tick(1000);
  assert.match(await drawWeather(el, opts), /22°/);
  assert.strictEqual(fetch.calls.length, 2);
  t.mock.timers.tick(29 * 60000);
  await drawWeather(el, opts);
  assert.strictEqual(fetch.calls.length, 2, 'a success holds for 30 minutes');
  failing = true;
  t.mock.timers.tick(60000);
  assert.match(await drawWeather(el, opts), /--°/, 'a failure drops the record it had');
  assert.strictEqual(fetch.calls.length, 3);
});

test('missing or non-finite figures show the placeholder, never NaN', async () => {
  const broken = [
    forecast({ current: { weather_code: 2, is_day: 1 } }),
    forecast({ current: { temperature_2m: 'warm', weather_code: 2, is_day: 1 } }),
    forecast({ daily: { temperature_2m_max: [], temperature_2m_min: [15] } }),
    forecast({ daily: {} }),
    { error: true }
  ];
  for (const reply of broken) {
    fresh(() => reply, { 'vt-geo:New York': '{"lat":40.7,"lon":-74}' });
    for (const v of ['card', 'line', 'big', 'icon']) {
      const html = await drawWeather(widget({ v }), { tz: 'America/New_York', locale: 'en-GB' });
      assert.doesNotMatch(html, /NaN|undefined/, JSON.stringify(reply));
      assert.match(html, /--°/);
    }
  }
});

test('variant line names the place even with a label; card and big show the label', async () => {
  const opts = { tz: 'America/New_York', locale: 'en-GB' };
  fresh(serviceAnswer, { 'vt-geo:New York': '{"lat":40.7,"lon":-74}' });
  assert.match(await drawWeather(widget({ v: 'line', label: 'Home' }), opts), /<div class="wg-ws">New York<\/div>/);
  for (const v of ['card', 'big']) {
    assert.match(hooks.widgetHTML(widget({ v, label: 'Home' }), VTD.now(''), opts), /<div class="wg-ws">Home · 24° \/ 16°/);
  }
  assert.match(hooks.widgetHTML(widget({ v: 'icon' }), VTD.now(''), opts), /^<svg class="wg-wi"[^>]*>.*<\/svg>$/);
});

test('a saved location is used with its name, which enters the card as text', async () => {
  const evil = '<img src=x onerror=alert(1)>';
  const fetch = fresh(serviceAnswer, { 'vellumtide-x': JSON.stringify({ geo: { lat: 37.5665, lon: 126.978, name: evil } }) });
  const html = await drawWeather(widget({ v: 'line' }), { tz: 'America/New_York', locale: 'en-GB' });
  assert.match(fetch.calls[0], /latitude=37.5665&longitude=126.978&/);
  assert.ok(html.includes('&lt;img src=x onerror=alert(1)>'));
  assert.ok(!html.includes('<img'));

  const noLoc = fresh(serviceAnswer, { 'vellumtide-x': JSON.stringify({ geo: { lat: 37.5, lon: 127, name: 'Seoul' } }),
    'vt-geo:New York': '{"lat":40.7,"lon":-74}' });
  await drawWeather(widget({ loc: false }), { tz: 'America/New_York', locale: 'en-GB' });
  assert.match(noLoc.calls[0], /latitude=40.7&longitude=-74&/, 'loc off takes the zone\'s city');
});

test('while a request runs, later text passes start none and show the record they had', async () => {
  const pending = [];
  fresh(serviceAnswer, { 'vt-geo:New York': '{"lat":40.7,"lon":-74}' });
  globalThis.fetch = (url) => new Promise((resolve) => pending.push(() => resolve({ ok: true, json: () => forecast() })));
  const el = widget({});
  const opts = { tz: 'America/New_York', locale: 'en-GB' };
  for (let i = 0; i < 3; i++) assert.match(hooks.widgetHTML(el, VTD.now(''), opts), /--°/);
  await settle();
  assert.strictEqual(pending.length, 1);
  pending[0]();
  await settle();
  assert.match(hooks.widgetHTML(el, VTD.now(''), opts), /22°/);
});

test('a saved location without finite coordinates counts as none', async () => {
  for (const geo of [{ lat: 37.5 }, { lat: 37.5, lon: 'east' }, { lat: NaN, lon: 127 }, 'Seoul']) {
    const fetch = fresh(serviceAnswer, { 'vellumtide-x': JSON.stringify({ geo }), 'vt-geo:New York': '{"lat":40.7,"lon":-74}' });
    assert.match(await drawWeather(widget({}), { tz: 'America/New_York', locale: 'en-GB' }), /New York · 24°/);
    assert.match(fetch.calls[0], /latitude=40.7&longitude=-74&/, JSON.stringify(geo));
  }
});

test('a weather label made of markup shows as text', async () => {
  fresh(serviceAnswer, { 'vt-geo:New York': '{"lat":40.7,"lon":-74}' });
  const html = await drawWeather(widget({ label: '<b onmouseover=x>hi</b>' }), { tz: 'America/New_York', locale: 'en-GB' });
  assert.ok(html.includes('&lt;b onmouseover=x>hi&lt;/b>'));
});
