'use strict';
// Posts messages on a broadcast channel from inside a page under test, through a second channel
// object in that page. A probe channel opened after the page's own one receives each message
// after it (delivery follows creation order), so once the probe has seen the last message the
// page has handled them all.

async function postOnChannel(page, name, messages) {
  await page.evaluate(
    ([channelName, list]) =>
      new Promise((resolve) => {
        const sender = new BroadcastChannel(channelName);
        const probe = new BroadcastChannel(channelName);
        let seen = 0;
        probe.onmessage = () => {
          seen++;
          if (seen === list.length) {
            sender.close();
            probe.close();
            resolve();
          }
        };
        if (list.length === 0) resolve();
        for (const message of list) sender.postMessage(message);
      }),
    [name, messages]
  );
}

module.exports = { postOnChannel };
