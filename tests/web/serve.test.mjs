// `make serve`: it prints its address, serves build-web/ on 127.0.0.1 only
// (the WebAssembly with its own type, so browsers compile it as it
// streams in), and ends by itself with a line saying why: when its time
// is up, or on Ctrl+C.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { startServer } from './support.mjs';

test('make serve serves build-web on localhost and ends by itself when its time is up', async () => {
  const server = await startServer(5);
  try {
    assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
    const files = { '': 'text/html', 'boxbench.html': 'text/html', 'boxbench.js': 'text/javascript',
                    'boxbench.wasm': 'application/wasm' };
    for (const [file, type] of Object.entries(files)) {
      const response = await fetch(server.url + file, { signal: AbortSignal.timeout(10_000) });
      assert.equal(response.status, 200, file);
      assert.equal(response.headers.get('content-type'), type, file);
    }
    const page = await (await fetch(server.url, { signal: AbortSignal.timeout(10_000) })).text();
    assert.match(page, /<title>Vindarel<\/title>/);
    assert.match(page, /<script src="boxbench.js"><\/script>/);
    const timer = setTimeout(() => server.stop(), 60_000);
    const [code] = await server.exited;
    clearTimeout(timer);
    assert.equal(code, 0, server.output());
    assert.match(server.output(), /stopped serving: the limit of 5 s ran out\n$/);
  } finally {
    await server.stop();
  }
});

test('Ctrl+C ends make serve with a line that says so', async () => {
  const server = await startServer(300);
  await server.stop();
  assert.match(server.output(), /stopped serving: asked to stop\n/);
});
