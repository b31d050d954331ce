'use strict';
// A second page on the pages' origin that listens on the settings channel, as the overlay does,
// and keeps every message it receives in arrival order.
const CHANNEL = 'halocast-settings';
const RECORDER_PATH = '/__channel_recorder';

async function openChannelRecorder(context, origin) {
  const page = await context.newPage();
  await page.route(`${origin}${RECORDER_PATH}`, (route) =>
    route.fulfill({ contentType: 'text/html', body: '<!DOCTYPE html><title>recorder</title>' }),
  );
  await page.goto(`${origin}${RECORDER_PATH}`);
  await page.evaluate((name) => {
    window.__received = [];
    window.__recorderChannel = new BroadcastChannel(name);
    window.__recorderChannel.onmessage = (event) => window.__received.push(event.data);
  }, CHANNEL);

  const settingsMessages = () =>
    page.evaluate(() => window.__received.filter((m) => !(m && m.__barrier)));

  return {
    page,
    settingsMessages,
    // Waits until at least n settings messages are in, then until a marker posted by `sender`
    // after them is in too, so that a surplus message sent before the marker is seen as well.
    async settle(sender, n) {
      await page.waitForFunction(
        (count) => window.__received.filter((m) => !(m && m.__barrier)).length >= count,
        n,
      );
      const id = Math.random().toString(36).slice(2);
      await sender.evaluate(
        ([name, marker]) => new BroadcastChannel(name).postMessage({ __barrier: marker }),
        [CHANNEL, id],
      );
      await page.waitForFunction(
        (marker) => window.__received.some((m) => m && m.__barrier === marker),
        id,
      );
      return settingsMessages();
    },
  };
}

module.exports = { openChannelRecorder, CHANNEL };
