'use strict';
// Broadcast-channel helpers for page tests. Messages go out on a second channel object inside the
// page; a probe channel opened after the page's own one receives each message after it (delivery
// follows creation order), so when the probe has seen the last message the page has handled all.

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

// Starts collecting what the page posts on a channel; read them back with takeChannelMessages.
async function recordChannel(page, name) {
  await page.evaluate((channelName) => {
    window.__channelRecords = window.__channelRecords || {};
    const list = [];
    window.__channelRecords[channelName] = list;
    new BroadcastChannel(channelName).onmessage = (event) => list.push(event.data);
  }, name);
}

function takeChannelMessages(page, name) {
  return page.evaluate((channelName) => {
    const list = window.__channelRecords[channelName];
    return list.splice(0, list.length);
  }, name);
}

module.exports = { postOnChannel, recordChannel, takeChannelMessages };
