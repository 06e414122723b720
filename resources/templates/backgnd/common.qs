// The common export script. It runs before the skin's config.qs in the same engine: it settles
// the layout parameters and the animation timing, defines the colour helpers the skins use and
// lists the files of the export. The skin script ends by calling finalize().

// Settings may arrive as booleans, numbers or text ("true", "0", "false"), depending on whether
// the project was just made, loaded from a file or set on the command line. Read them the way
// the program reads them, so that the text "false" is not taken for true by the templates.
function readFlag(value) {
    if (typeof value == "string")
        return value != "" && value != "0" && value.toLowerCase() != "false";
    return !!value;
}
(function () {
    var flags = ["AutoPlay", "PlayPause", "Controls", "ShowBullets", "Captions", "enableTouch",
        "ieSupport", "showHover", "StopOnHover", "OneLoop", "ShowTooltips", "Thumbnails", "Images",
        "fullWidth", "noFrame", "SoundEnable", "PhoneCaptions"];
    for (var i = 0; i < flags.length; i++) {
        if (params[flags[i]] !== undefined)
            params[flags[i]] = readFlag(params[flags[i]]);
    }
    // Projects from before the phone captions keep their phones free of captions.
    if (params.PhoneCaptions === undefined)
        params.PhoneCaptions = false;
    // "progress" is absent unless the project sets it; 1 means the bar fades out when full.
    var progress = params.progress;
    if (progress !== undefined && progress !== null)
        params.progress = typeof progress == "string"
            ? (readFlag(progress) ? (parseInt(progress, 10) || 1) : 0)
            : Number(progress) || 0;
})();

// 1. Size style: 0 boxed, 1 full width, 2 full screen.
params.SizeStyle = parseInt(params.SizeStyle, 10) || 0;
if (params.fullWidth)
    params.SizeStyle = 1;

// 2. Values a skin may change.
params.backMarginsLeft = 0;
params.backMarginsTop = 0;
params.backMarginsRight = 0;
params.backMarginsBottom = 0;
params.Border = "none";
params.addCss = "";
params.colorSchemes = [];
params.prevCaption = "";
params.nextCaption = "";

// 3. Slide size.
(function () {
    var width = Number(params.ImageWidth) || 0;
    var height = Number(params.ImageHeight) || 0;
    if (!width) {
        width = 640;
        params.ThumbWidth = 120;
    }
    if (!height) {
        height = 480;
        params.ThumbHeight = 90;
    }
    params.ImageWidth = width;
    params.ImageHeight = height;
})();

// 4. Caption font. By default the slider serves it itself from the engine folder, reduced to the
// characters its texts use, so no visitor's browser asks another site for it; the style sheet
// import of the web font is kept for projects that ask for it (FontImport).
params.fontFamily = "Arial";
var webFonts = [];
(function () {
    var font = fonts[params.TemplateFont];
    if (typeof font != "object" || !font)
        return;
    if (font.family)
        params.fontFamily = font.family;
    var served = typeof font.web == "object" && font.web ? font.web : null;
    if (readFlag(params.FontImport) || !served || !params.fontsPath) {
        if (font["import"])
            params.addCss += "@import url(" + font["import"] + ");\n";
        // The preview's web view cannot always negotiate current TLS.
        if (params.PublishType == "preview")
            params.addCss = params.addCss.replace("https", "http");
        return;
    }
    // The family carries the slider's suffix: two sliders on one page have different subsets.
    var family = "lr-font-" + params.GallerySuffix;
    for (var weight in served) {
        var file = String(served[weight]);
        // Only a plain file name of the fonts folder; never a path out of it.
        if (!/^\d{3}$/.test(weight) || !/^[A-Za-z0-9_.-]+$/.test(file) || /^\./.test(file))
            continue;
        // A WordPress package cannot name its files by the slider's id, which only the plugin
        // knows; there every slider has a folder of its own.
        var name = (params.PublishType == "wordpress" ? "lr-font" : family) + "-" + weight + ".woff2";
        params.addCss += "@font-face { font-family: \"" + family + "\"; src: url(\"" + name
            + "\") format(\"woff2\"); font-weight: " + weight + "; font-style: normal; "
            + "font-display: swap; }\n";
        webFonts.push({ file: file, name: name });
    }
    if (webFonts.length)
        params.fontFamily = "\"" + family + "\", " + params.fontFamily;
})();

// The characters the slider draws in the caption font: its texts, bullet numbers and counters.
function sliderText() {
    var text = "0123456789/ " + (params.prevCaption || "") + (params.nextCaption || "");
    var list = params.ImageList || [];
    for (var i = 0; i < list.length; i++)
        text += (list[i].title || "") + (list[i].descr || "");
    if (params.PublishType == "preview") {
        // The preview keeps the Latin letters whatever the captions say, so that typing a
        // caption finds the font already made; other scripts are added as they come.
        var latin = "";
        for (var c = 0x20; c < 0x180; c++)
            if (c < 0x7f || c > 0x9f)
                latin += String.fromCharCode(c);
        text = latin + text.replace(/[\u0000-\u017f]/g, "");
    }
    return text;
}

// 5. Skins whose arrows carry pictures.
params.imageInArrows = params.TemplateName == "boundary" || params.TemplateName == "dodgy";
if (params.imageInArrows)
    params.Thumbnails = true;
params.fullImageInArrows = params.TemplateName == "utter";

// 6. Tooltip size from the slide's aspect ratio.
params.ThumbWidth = Number(params.ThumbWidth) || 0;
params.ThumbHeight = Number(params.ThumbHeight) || 0;
if (!params.ThumbWidth)
    params.ThumbWidth = Math.floor(params.ThumbHeight * params.ImageWidth / params.ImageHeight);
if (!params.ThumbHeight)
    params.ThumbHeight = Math.floor(params.ThumbWidth * params.ImageHeight / params.ImageWidth);

// 7.
if (!params.TooltipPos)
    params.TooltipPos = "top";

// 7a. The page's language: it lets the browser shape, break and capitalise the captions the
// way their language wants (Greek capitals drop their accents). Only a well-formed language
// tag reaches the page.
params.PageLang = /^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$/.test(String(params.PageLang || ""))
    ? String(params.PageLang) : "en";

// 7b. Where captions may go without meeting the controls: the bands along the top, the two
// sides and the bottom of the slider (pixels) that each skin's arrows, play/pause button and
// bullets take up, plus a small gap. Skins not listed get bands that clear typical controls.
(function () {
    var bands = {
        absent: [68, 76, 62], agile: [52, 56, 52], basic: [12, 54, 60], blast: [64, 80, 50],
        bootstrap: [12, 12, 58], boundary: [70, 48, 60], convex: [12, 45, 72], cursive: [71, 78, 62],
        demure: [62, 68, 49], dodgy: [60, 72, 55], flux: [66, 74, 50], geometric: [62, 74, 49],
        impress: [69, 75, 64], material: [72, 64, 48], rhomb: [66, 76, 55], sheer: [0, 0, 52],
        slim: [12, 12, 12], speed: [56, 80, 52], utter: [64, 80, 45], zippy: [38, 12, 70]
    };
    // Sheer's caption veil spans the picture's width and keeps its words clear of the arrows by
    // its own padding.
    var b = bands[params.TemplateName] || [72, 80, 64];
    params.captionTop = b[0];
    params.captionSide = b[1];
    params.captionBottom = b[2];
})();

// 8. Colour helpers for the skins. A colour is "#rrggbb" or "rgb(r, g, b)"; shade() moves each
// channel towards white (positive percent) or black (negative) by that fraction.
function colorChannels(color) {
    color = String(color);
    if (color.length > 7) {
        var m = color.match(/(\d+)\D+(\d+)\D+(\d+)/);
        return m ? [Number(m[1]), Number(m[2]), Number(m[3])] : [0, 0, 0];
    }
    var hex = color.replace("#", "");
    return [parseInt(hex.substr(0, 2), 16) || 0, parseInt(hex.substr(2, 2), 16) || 0,
        parseInt(hex.substr(4, 2), 16) || 0];
}

function shade(color, percent) {
    var c = colorChannels(color);
    var target = percent < 0 ? 0 : 255;
    var p = Math.abs(percent);
    for (var i = 0; i < 3; i++)
        c[i] = Math.round((target - c[i]) * p) + c[i];
    if (String(color).length > 7)
        return "rgb(" + c[0] + "," + c[1] + "," + c[2] + ")";
    var out = "#";
    for (var j = 0; j < 3; j++)
        out += (c[j] < 16 ? "0" : "") + c[j].toString(16);
    return out;
}

function transparent(color, percent) {
    var c = colorChannels(color);
    return "rgba(" + c[0] + "," + c[1] + "," + c[2] + "," + percent + ")";
}

// Contrast as the accessibility guidelines measure it, for colours "#rrggbb" or "rgb(...)".
function luminance(color) {
    var c = colorChannels(color);
    for (var i = 0; i < 3; i++) {
        var v = c[i] / 255;
        c[i] = v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}

function contrastRatio(a, b) {
    var x = luminance(a), y = luminance(b);
    return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
}

// Text or icons on a ground: the light ink while it reads at 4.5:1, else the dark one.
function inkOn(ground, light, dark) {
    light = light || "#ffffff";
    dark = dark || "#1d1d1f";
    return contrastRatio(light, ground) >= 4.5 || contrastRatio(light, ground) > contrastRatio(dark, ground)
        ? light : dark;
}

// Moves a colour away from a ground (darker on light grounds, lighter on dark ones) until the
// two reach the ratio.
function legible(color, ground, ratio) {
    var step = luminance(ground) > 0.18 ? -0.05 : 0.05, p = 0, out = color;
    for (var n = 0; n < 20 && contrastRatio(out, ground) < ratio; n++) {
        p += step;
        out = shade(color, p);
    }
    return out;
}

// 9.
var headPath = "common/index-head.html";
var bodyPath = "common/index-body.html";
var files = [];

// 10. Timing: the settings are tenths of a second; the style sheets work in milliseconds and
// in percent of one full cycle over all slides.
params.SlideshowDelay = (Number(params.SlideshowDelay) || 0) * 100;
params.SlideshowDuration = (Number(params.SlideshowDuration) || 0) * 100;
params.slideTime = params.SlideshowDelay + params.SlideshowDuration;
params.fullTime = params.slideTime * params.ImageCount;
params.slidePercent = 100 / params.ImageCount;
params.durationPercent = params.slideTime ? params.slidePercent * params.SlideshowDuration / params.slideTime : 0;
params.delayPercent = params.slidePercent - params.durationPercent;
// Many slides do not fit one row of bullets: a "3 / 31" counter stands in for them wherever the
// row would take more than most of the slider's width (at every width when even the full slide
// width is too narrow).
params.bulletRoom = 44;
params.compactBelow = Math.ceil(params.ImageCount * params.bulletRoom / 0.7);
params.compactAlways = params.SizeStyle == 0 && params.compactBelow > params.ImageWidth;
params.addBlocks = /colorize|lines/.test(params.ImageEffect);
params.addBlocksSub = /lines/.test(params.ImageEffect) ? 20 : 0;

// 11. The files of the export; every style piece is appended to the one style sheet.
(function () {
    var type = params.PublishType;
    var skin = String(params.ImageTemplate).replace(/^:\/templates\//, "");
    var css = "$enginePath$/style.css";
    function style(src, when) {
        if (arguments.length < 2 || when)
            files.push({ src: src, dest: css, filters: ["template"] });
    }

    // For "page" the page is the user's own: the slider is spliced into it afterwards.
    if (type != "wordpress" && type != "page")
        files.push({ src: "common/index.html", filters: ["template"] });
    for (var f = 0; f < webFonts.length; f++)
        files.push({ src: params.fontsPath + "/" + webFonts[f].file, dest: "$enginePath$/" + webFonts[f].name,
            filters: [{ name: "subset", text: sliderText() }] });
    if (type == "file")
        files.push({ src: "common/howto.html", dest: "howto-" + params.PublishIndex, filters: ["template"] });
    style("common/styles.css");
    style("common/arrows.css", params.Controls);
    style("common/bullets.css", params.ShowBullets);
    style("common/description.css", params.Captions);
    style("common/playpause.css", params.PlayPause);
    style("common/progress.css", params.progress);
    style("common/gestures.css", params.enableTouch);
    style("effects/" + params.ImageEffect + "/style.css");
    style(skin + "style.css");
    files.push({ src: skin + "style-ie.css", dest: "$enginePath$/ie.css", filters: ["template"] });
    style(skin + "style-showHover.css", params.showHover);
    style(skin + "style-arrows.css", params.Controls);
    style(skin + "style-playpause.css", params.PlayPause);
    style(skin + "style-bullets.css", params.ShowBullets);
    style(skin + "style-description.css", params.Captions);
    style(skin + "style-progress.css", params.progress);
    // The run names the sound file only when sound is on; a record without that name would
    // copy the file onto the engine folder itself.
    if (params.SoundEnable && params.SoundFileName && params.sound)
        files.push({ src: params.SoundFileName, dest: "$enginePath$/" + params.sound });
    // Beside a page of the user's, a file of ours could take the name of one of theirs.
    if (type != "facebook" && type != "wordpress" && type != "page")
        files.push({ src: "common/iframe.html", dest: "iframe-" + params.PublishIndex, filters: ["params"] });
    if (type == "wordpress") {
        files.push({ src: "wordpress/lumarail", dest: "lumarail" });
        files.push({ src: "wordpress/slider.html", dest: "lumarail/install/slider.html", filters: ["template"] });
    }
    if (type == "joomla") {
        var joomla = params.JoomlaType == "1.5" ? "joomla/" : "joomla25/";
        var suffix = params.GallerySuffix;
        files.push({ src: joomla + "index.html", dest: "tmpl/index.html" });
        files.push({ src: joomla + "index.html", dest: "index.html" });
        files.push({ src: joomla + "default.php", dest: "tmpl/default.php", filters: ["params"] });
        files.push({ src: joomla + "mod_pemberlin.xml", dest: "mod_pemberlin" + suffix + ".xml", filters: ["params"] });
        files.push({ src: joomla + "mod_pemberlin.php", dest: "mod_pemberlin" + suffix + ".php", filters: ["params"] });
    }
})();

// The @font-face rule and the files of a skin's icon font. Current browsers take WOFF2, with
// WOFF as the fallback; the EOT, TrueType and SVG forms are written only for the old-browser
// option.
function iconFont(skin) {
    var family = "lr-ctrl-" + skin, old = params.ieSupport;
    var src = "src: ";
    if (old)
        src = "src: url(\"" + family + ".eot\"); src: url(\"" + family + ".eot?#iefix\") format(\"embedded-opentype\"), ";
    src += "url(\"" + family + ".woff2\") format(\"woff2\"), url(\"" + family + ".woff\") format(\"woff\")";
    if (old)
        src += ", url(\"" + family + ".ttf\") format(\"truetype\"), url(\"" + family + ".svg#" + skin + "\") format(\"svg\")";
    params.addCss += "@font-face { font-family: \"" + family + "\"; " + src + "; "
        + "font-weight: normal; font-style: normal; font-display: block; }\n";
    var exts = old ? ["eot", "woff2", "woff", "ttf", "svg"] : ["woff2", "woff"];
    for (var i = 0; i < exts.length; i++)
        files.push({ src: "backgnd/" + skin + "/fonts/" + family + "." + exts[i], dest: "$enginePath$/" + family + "." + exts[i] });
}

// 12. Called by the skin script as its last statement.
function finalize() {
    if (!params.PageBgColor)
        params.PageBgColor = "transparent";
    // Bullet thumbnails open towards the inside of the slider, whichever side the skin puts
    // its bullets on, so that they never hang over the page below or above it.
    params.TooltipPos = params.bulletsAtTop ? "bottom" : "top";
    files.push({ src: "backgnd/style-responsive.css", dest: "$enginePath$/style.css", filters: ["template"] });
    if (params.ieSupport)
        files.push({ src: "common/ie.js", dest: "$enginePath$/ie.js", filters: ["params"] });
    if (params.enableTouch)
        files.push({ src: "common/gestures.js", dest: "$enginePath$/gestures.js", filters: ["params"] });
}
