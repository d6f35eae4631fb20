// The extension's button: enabled only in tabs whose page announces a feed (detect.js says
// so); a click sends the feed's title and address to Qelu's native messaging host and
// shows its answer in the page and on the button.
"use strict";

const api = typeof browser !== "undefined" ? browser : chrome;
const HOST = "com.qelu.addfeed";

api.action.disable();

// What each tab's page said: its address and its feed (or null), kept for the console and
// for tests.
const reported = new Map();
globalThis.qeluReported = reported;
api.tabs.onRemoved.addListener((tabId) => reported.delete(tabId));

api.runtime.onMessage.addListener((message, sender) => {
  if (!message || message.kind !== "feed" || !sender.tab) {
    return;
  }
  reported.set(sender.tab.id, { page: sender.url, feed: message.feed || null });
  if (message.feed) {
    api.action.enable(sender.tab.id);
    api.action.setTitle({ tabId: sender.tab.id, title: "添加到Qelu: " + (message.feed.title || message.feed.url) });
  } else {
    api.action.disable(sender.tab.id);
  }
});

// Asks the host to add the feed of the tab's page; resolves with the host's answer
// ({result, message}), or an answer of our own when the host cannot be reached.
async function qeluAddFeedOfTab(tabId) {
  const found = await api.tabs.sendMessage(tabId, { kind: "which-feed" });
  if (!found || !found.feed) {
    return { result: "not-a-feed", message: "此页面没有资讯" };
  }
  let answer;
  try {
    answer = await api.runtime.sendNativeMessage(HOST, { title: found.feed.title, url: found.feed.url });
  } catch (e) {
    answer = { result: "error", message: "无法连接Qelu: " + e.message };
  }
  await api.action.setBadgeText({ tabId, text: answer.result === "added" ? "✓" : "!" });
  await api.action.setTitle({ tabId, title: answer.message || answer.result });
  try {
    await api.tabs.sendMessage(tabId, { kind: "answer", text: answer.message || answer.result });
  } catch (e) {
    // The page went away meanwhile; the button still shows the answer.
  }
  return answer;
}

api.action.onClicked.addListener((tab) => {
  qeluAddFeedOfTab(tab.id);
});
globalThis.qeluAddFeedOfTab = qeluAddFeedOfTab;
