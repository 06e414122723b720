/* $AppName$ $AppVersion$: swipe between slides with a finger or the mouse.
   While the pointer drags, a strip of all pictures (style class lr_swipe) follows it; on release
   the strip settles on a neighbour and the slide's radio is checked, as a click on an arrow
   would. Vertical moves are left to the page so that it still scrolls. */
(function () {
    "use strict";
    if (!window.PointerEvent || !document.querySelectorAll)
        return;

    var SETTLE_MS = 250;

    function setUp(box, suffix) {
        var list = box.querySelector("ul");
        var slides = list ? list.querySelectorAll(":scope > .slide") : [];
        var count = slides.length;
        if (count < 2)
            return;
        var play = document.getElementById("lr_play" + suffix);
        function radio(kind, i) {
            return document.getElementById("lr_" + kind + suffix + (i === undefined ? "" : "_" + i));
        }

        var item = document.createElement("li");
        item.className = "lr_swipe";
        item.setAttribute("aria-hidden", "true");
        var strip = document.createElement("div");
        strip.className = "lr_strip";
        for (var k = -1; k <= count; k++) {
            var picture = slides[(k + count) % count].querySelector("img");
            // Copy the whole <picture> so the strip picks the same file and format as the slide;
            // a bare <img> copy would fetch the fallback JPEG. Lazy, so nothing is fetched
            // before the first drag shows the strip.
            var holder = picture && picture.parentNode.nodeName === "PICTURE" ? picture.parentNode : picture;
            var copy = holder ? holder.cloneNode(true) : document.createElement("img");
            var image = copy.nodeName === "IMG" ? copy : copy.querySelector("img");
            image.alt = "";
            image.removeAttribute("title");
            image.draggable = false;
            image.loading = "lazy";
            strip.appendChild(copy);
        }
        item.appendChild(strip);
        list.appendChild(item);
        box.classList.add("lr_touch");

        // The slide on show: from the checked radio, or from the clock of the autoplay.
        function current() {
            for (var i = 0; i < count; i++) {
                var slide = radio("slide", i), pause = radio("pause", i);
                if ((slide && slide.checked) || (pause && pause.checked))
                    return i;
            }
            var animations = play && play.checked && slides[0].getAnimations ? slides[0].getAnimations() : [];
            // The slide may also carry transitions; the autoplay clock is its keyframe animation.
            var clock = null;
            for (var j = 0; j < animations.length && !clock; j++)
                clock = animations[j].animationName ? animations[j] : null;
            if (!clock)
                return 0;
            var timing = clock.effect.getComputedTiming();
            var time = clock.currentTime || 0;
            if (isFinite(timing.iterations) && time >= timing.duration)
                return count - 1;
            return Math.floor((time % timing.duration) / (timing.duration / count)) % count;
        }

        var pointer = null, startX = 0, startY = 0, shift = 0, from = 0, width = 1;
        var dragging = false, swallowClick = false;

        function place(offset, animate) {
            strip.style.transition = animate ? "transform " + SETTLE_MS + "ms ease-out" : "none";
            strip.style.transform = "translateX(calc(" + (-(from + 1) * 100 / (count + 2)) + "% + " + offset + "px))";
        }

        function finish(target) {
            place((from - target) * width, true);
            setTimeout(function () {
                // Jump to the new slide under the strip without running the effect's transition.
                box.classList.add("lr_snap");
                radio("slide", (target + count) % count).checked = true;
                void box.offsetWidth;
                box.classList.remove("lr_dragging");
                box.classList.remove("lr_snap");
            }, SETTLE_MS);
        }

        list.addEventListener("pointerdown", function (e) {
            if (e.pointerType == "mouse" && e.button !== 0)
                return;
            pointer = e.pointerId;
            swallowClick = false;
            startX = e.clientX;
            startY = e.clientY;
            shift = 0;
            dragging = false;
        });
        list.addEventListener("pointermove", function (e) {
            if (e.pointerId !== pointer)
                return;
            shift = e.clientX - startX;
            if (!dragging) {
                if (Math.abs(shift) < 8)
                    return;
                if (Math.abs(e.clientY - startY) > Math.abs(shift)) {
                    pointer = null;
                    return;
                }
                dragging = true;
                from = current();
                width = list.offsetWidth || 1;
                list.setPointerCapture(e.pointerId);
                box.classList.add("lr_dragging");
            }
            place(shift, false);
        });
        function release(e) {
            if (e.pointerId !== pointer)
                return;
            pointer = null;
            if (!dragging)
                return;
            dragging = false;
            swallowClick = true;
            var target = from;
            if (e.type == "pointerup" && Math.abs(shift) > width * 0.15)
                target = shift < 0 ? from + 1 : from - 1;
            finish(target);
        }
        list.addEventListener("pointerup", release);
        list.addEventListener("pointercancel", release);
        // A drag over a linked picture must not follow the link.
        list.addEventListener("click", function (e) {
            if (swallowClick) {
                swallowClick = false;
                e.preventDefault();
                e.stopPropagation();
            }
        }, true);
        list.addEventListener("dragstart", function (e) {
            e.preventDefault();
        });
    }

    function start() {
        var boxes = document.querySelectorAll("div[class*='lumrow']");
        for (var i = 0; i < boxes.length; i++) {
            var match = /(?:^|\s)lumrow(\S+)/.exec(boxes[i].className);
            if (match && !boxes[i].classList.contains("lr_touch"))
                setUp(boxes[i], match[1]);
        }
    }
    if (document.readyState == "loading")
        document.addEventListener("DOMContentLoaded", start);
    else
        start();
})();
