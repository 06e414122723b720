/* $AppName$ $AppVersion$: autoplay for browsers without CSS animations (Internet Explorer 9 and
   older). The radios keep working there; only the timed turn of the slides is missing, so this
   script marks the slide of the turn and the controls that belong to it. */
(function () {
    var delay = parseInt("$SlideshowDelay$", 10) || 6000;
    var probe = document.createElement("div").style;
    if (!document.querySelectorAll || "animationName" in probe || "webkitAnimationName" in probe
        || "msAnimationName" in probe)
        return;

    function addClass(el, name) {
        if (el && (" " + el.className + " ").indexOf(" " + name + " ") < 0)
            el.className += " " + name;
    }
    function removeClass(el, name) {
        if (el)
            el.className = (" " + el.className + " ").replace(" " + name + " ", " ").replace(/^\s+|\s+$/g, "");
    }
    function addRules(css) {
        var style = document.createElement("style");
        style.type = "text/css";
        document.getElementsByTagName("head")[0].appendChild(style);
        if (style.styleSheet)
            style.styleSheet.cssText = css;
        else
            style.appendChild(document.createTextNode(css));
    }

    function setUp(box, suffix) {
        var play = document.getElementById("lr_play" + suffix);
        var count = box.querySelectorAll("ul > li.slide").length;
        var root = ".lumrow" + suffix + " ";
        var playing = "#lr_play" + suffix + ":checked ~ ";
        var css = root + "ul li.slide { left: 0 !important; top: 0 !important; margin: 0 !important; }\n";
        var i;
        for (i = 0; i < count; i++) {
            // Without transforms every effect falls back to showing one slide over the others.
            css += root + "#lr_slide" + suffix + "_" + i + ":checked ~ ul .num" + i + ", "
                + root + "#lr_pause" + suffix + "_" + i + ":checked ~ ul .num" + i
                + " { z-index: 3 !important; opacity: 1 !important; filter: none !important; visibility: visible !important; }\n";
        }
        css += root + playing + "ul .lr_on { z-index: 3 !important; opacity: 1 !important; filter: none !important; visibility: visible !important; }\n"
            + root + playing + "div .lr_on { z-index: 1 !important; opacity: 1 !important; filter: none !important; visibility: visible !important; }\n"
            + root + playing + "div .lr_on .lr_point { outline: 2px solid; }\n";
        addRules(css);
        if (!play || count < 2)
            return;

        var turn = 0;
        var marked = [];
        function mark(selector) {
            var found = box.querySelectorAll(selector);
            for (var j = 0; j < found.length; j++) {
                addClass(found[j], "lr_on");
                marked.push(found[j]);
            }
        }
        function show(k) {
            while (marked.length)
                removeClass(marked.pop(), "lr_on");
            mark("ul .num" + k);
            mark(".lr_arrowprev .num" + (k + count - 1) % count);
            mark(".lr_arrownext .num" + (k + 1) % count);
            mark(".lr_play_pause .num" + k);
            mark(".lr_description .num" + k);
            mark(".lr_bullets .num" + k);
        }
        // Poll the play radio: old browsers report no change event when a label checks it.
        var period = delay + (parseInt("$SlideshowDuration$", 10) || 0);
        var tick = 200, elapsed = 0, wasPlaying = false;
        setInterval(function () {
            if (!play.checked) {
                wasPlaying = false;
                return;
            }
            if (!wasPlaying) {
                // Pressing play starts again from the first slide, as the style sheet does.
                wasPlaying = true;
                turn = 0;
                elapsed = 0;
                show(turn);
            } else if ((elapsed += tick) >= period) {
                elapsed = 0;
                turn = (turn + 1) % count;
                show(turn);
            }
        }, tick);
    }

    function start() {
        var boxes = document.getElementsByTagName("div");
        for (var i = 0; i < boxes.length; i++) {
            var match = /(?:^|\s)lumrow(\S+)/.exec(boxes[i].className);
            if (match)
                setUp(boxes[i], match[1]);
        }
    }
    if (document.readyState == "complete" || document.readyState == "interactive")
        start();
    else if (document.addEventListener)
        document.addEventListener("DOMContentLoaded", start, false);
    else
        window.attachEvent("onload", start);
})();
