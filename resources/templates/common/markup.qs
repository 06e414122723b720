// Markup shared by the slider's page templates (common/index-body.html and the WordPress
// plugin's wordpress/slider.html), taken in with include("common/markup.qs")(prefix): escaping of
// the user's text, safe links, and the slides' responsive pictures. prefix goes before every
// picture's address.
(function (prefix) {
    // Titles, descriptions, links and the gallery name are the user's text: escape them for
    // element text and attribute values alike.
    function esc(value) {
        if (value === undefined || value === null)
            return "";
        return String(value).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            .replace(/"/g, "&quot;").replace(/'/g, "&#39;");
    }
    // Links must not run script or carry an inline document. Browsers drop control characters and
    // spaces inside the scheme, so compare without them.
    function safeUrl(url) {
        url = String(url === undefined || url === null ? "" : url).replace(/^\s+|\s+$/g, "");
        var scheme = url.replace(/[\u0000-\u0020\u007f]+/g, "").toLowerCase();
        return /^(javascript|vbscript|data):/.test(scheme) ? "" : url;
    }
    function multiline(text) {
        return esc(text).replace(/\r\n|\r|\n/g, "<br>");
    }
    // The address of a picture in folder; prefix goes before it (the WordPress plugin puts its
    // folder's address there).
    function address(folder, name) {
        return esc(prefix + folder + "/" + name);
    }
    // Responsive pictures: each slide is offered at the widths the export wrote (ImageList's
    // widths, the base width among them) and as WebP, so a phone fetches a small file and a HiDPI
    // screen a sharp one. The base picture stays the fallback for browsers without srcset.
    function variant(name, width, base, webp) {
        var dot = name.lastIndexOf(".");
        var stem = dot < 0 ? name : name.substr(0, dot);
        var suffix = webp ? ".webp" : (dot < 0 ? "" : name.substr(dot));
        return width == base ? stem + suffix : stem + "-" + width + suffix;
    }
    function candidates(folder, item, tip, webp) {
        var widths = (tip ? item.tipWidths : item.widths) || [], base = tip ? item.tipWidth : item.width;
        var out = [];
        for (var k = 0; k < widths.length; k++) {
            // Fixed-size tooltips name pixel densities; slides name widths for the sizes attribute.
            var descriptor = tip ? (widths[k] / base) + "x" : widths[k] + "w";
            out.push(address(folder, variant(item.src, widths[k], base, webp)) + " " + descriptor);
        }
        return out.join(", ");
    }
    // Full screen covers the window: on a screen wider than the slide's shape the picture is as wide
    // as the window, on one narrower it is as tall, so wider than the window; upright it is shown
    // whole, as wide as the window.
    var slideSizes = SizeStyle == 2 && ImageWidth > ImageHeight
        ? "(max-aspect-ratio: 1/1) 100vw, max(100vw, " + Math.ceil(100 * ImageWidth / ImageHeight) + "vh)"
        : SizeStyle == 2 ? "max(100vw, " + Math.ceil(100 * ImageWidth / ImageHeight) + "vh)"
        : SizeStyle ? "100vw" : "(max-width: " + ImageWidth + "px) 100vw, " + ImageWidth + "px";
    // attrs: everything after src (alt, size, loading); tip: a tooltip picture.
    function picture(folder, i, attrs, tip) {
        var item = ImageList[i];
        var widths = (tip ? item.tipWidths : item.widths) || [];
        if (!item.src || (widths.length < 2 && !item.webp))
            return '<img src="' + address(folder, item.src) + '"' + attrs + ">";
        var sizes = tip ? "" : ' sizes="' + slideSizes + '"';
        var img = '<img src="' + address(folder, item.src) + '"';
        if (widths.length > 1)
            img += ' srcset="' + candidates(folder, item, tip, false) + '"' + sizes;
        img += attrs + ">";
        if (!item.webp)
            return img;
        return '<picture><source type="image/webp" srcset="' + candidates(folder, item, tip, true) + '"'
            + sizes + ">" + img + "</picture>";
    }
    // The first slide is the page's largest picture: fetch it first and never lazily. The others
    // wait behind it but still load up front, so no slide is blank when its turn comes.
    function priority(i) {
        return i == 0 ? ' fetchpriority="high"' : ' fetchpriority="low" decoding="async"';
    }

    return {
        esc: esc,
        safeUrl: safeUrl,
        multiline: multiline,
        picture: picture,
        priority: priority
    };
})
