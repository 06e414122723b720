// A small package for engine tests: exercises every filter, joining and destinations.
var p = params;
headPath = "common/index-head.html";
bodyPath = "common/index-body.html";
p.addedByCommon = "common-was-here";
p.sum = 2000 + 0.5;
files = [];
if (p.PublishType != "wordpress")
    files.push({ src: "common/index.html", filters: ["template"] });
files.push({ src: "common/iframe.html", dest: "iframe-" + p.PublishIndex, filters: ["params"] });
files.push({ src: "common/a.css", dest: "$enginePath$/style.css", filters: ["template"] });
files.push({ src: "common/b.css", dest: "$enginePath$/style.css" });
files.push({ src: "common/c.css", dest: "/$enginePath$/style.css", filters: [{ name: "params", params: { own: "mine" } }] });
files.push({ src: "common/tile.png", dest: "$enginePath$/tile.png", filters: [{ name: "resize", width: 40, height: 20, margins: { left: 2, top: 2, right: 2, bottom: 2 } }] });
files.push({ src: "common/font.woff", dest: "$enginePath$/fonts/font.woff" });
files.push({ src: "", dest: "ignored" });
if (p.PublishType == "wordpress")
    files.push({ src: "extra/plugin", dest: "plugin" });
function finalize() {
    p.finalized = true;
    files.push({ src: "common/last.css", dest: "$enginePath$/style.css", filters: ["params"] });
}
