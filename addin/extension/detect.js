// Runs in every http and https page: finds the feed the page announces
// (<link rel="alternate" type="application/rss+xml|atom+xml"> in any case) or the page that
// is itself a feed, tells the background, and shows the host's answer in the page.
"use strict";

var qeluFeedTypes = ["application/rss+xml", "application/atom+xml", "application/rdf+xml"];

// The document's own root element; Chromium shows an XML document in a viewer page of its
// own and keeps the original elements in the viewer's source element.
function qeluDocumentRoot(doc) {
  var source = doc.getElementById("webkit-xml-viewer-source-xml");
  if (source && source.firstElementChild) {
    return source.firstElementChild;
  }
  return doc.documentElement;
}

function qeluChildText(parent, name) {
  for (var child = parent && parent.firstElementChild; child; child = child.nextElementSibling) {
    if ((child.localName || "").toLowerCase() === name) {
      return child;
    }
  }
  return null;
}

function qeluFindFeed(doc, pageUrl) {
  var root = qeluDocumentRoot(doc);
  if (root) {
    var name = (root.localName || "").toLowerCase();
    var isAtom = name === "feed" && root.namespaceURI === "http://www.w3.org/2005/Atom";
    if (name === "rss" || isAtom || root.nodeName === "rdf:RDF") {
      var titleNode = isAtom ? qeluChildText(root, "title") : qeluChildText(qeluChildText(root, "channel"), "title");
      return { title: titleNode ? titleNode.textContent.trim() : "", url: pageUrl };
    }
  }
  var links = doc.getElementsByTagName("link");
  for (var i = 0; i < links.length; i++) {
    var link = links[i];
    var rel = (link.getAttribute("rel") || "").toLowerCase().split(/\s+/);
    var type = (link.getAttribute("type") || "").toLowerCase().split(";")[0].trim();
    var href = link.getAttribute("href");
    if (rel.indexOf("alternate") < 0 || qeluFeedTypes.indexOf(type) < 0 || !href) {
      continue;
    }
    var url;
    try {
      url = new URL(href, doc.baseURI).href;
    } catch (e) {
      continue;
    }
    if (!/^https?:/i.test(url)) {
      continue;
    }
    return { title: (link.getAttribute("title") || doc.title || "").trim(), url: url };
  }
  return null;
}

function qeluShowAnswer(text) {
  var box = document.createElement("div");
  box.id = "qelu-addfeed-answer";
  box.textContent = text;
  box.setAttribute("style", "position:fixed;top:12px;right:12px;z-index:2147483647;background:#fff;" +
    "color:#000;border:1px solid #888;padding:8px 12px;font:14px sans-serif;");
  var old = document.getElementById(box.id);
  if (old) {
    old.remove();
  }
  (document.body || document.documentElement).appendChild(box);
  setTimeout(function () { box.remove(); }, 8000);
}

(function () {
  var api = typeof browser !== "undefined" ? browser : chrome;
  var feed = qeluFindFeed(document, location.href);
  Promise.resolve(api.runtime.sendMessage({ kind: "feed", feed: feed })).catch(function () {});
  api.runtime.onMessage.addListener(function (message, sender, reply) {
    if (message && message.kind === "which-feed") {
      reply({ feed: qeluFindFeed(document, location.href) });
    } else if (message && message.kind === "answer") {
      qeluShowAnswer(message.text);
    }
  });
})();
