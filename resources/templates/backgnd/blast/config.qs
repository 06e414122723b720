// Blast: neon in the dark. The slider glows in the accent colour, the arrows are starburst
// badges with heavy arrows, the bullets are glowing stars, the play button is a neon ring, the
// caption a black glass panel with a glowing title, and the progress bar a burning fuse with a
// spark at its tip. Control icons come from its own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#ff1744";
    var c = colorChannels(color);
    var lum = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255;
    // Icons on the accent colour.
    params.secondColor = lum > 0.45 ? "#0b0b12" : "#ffffff";
    // The glow around the frame, the ring and the title, strong and faint.
    params.thirdColor = transparent(color, 0.6);
    params.fourthColor = transparent(color, 0.3);
    // The badge under the pointer.
    params.color2 = shade(color, lum > 0.45 ? -0.15 : 0.2);
    // The title on the black glass, which is lightest over a white picture.
    params.titleInk = legible(color, "#443440", 4.6);

    // Star outlines as clip paths: a burst of 12 rays for the badges, five points for the
    // bullets.
    function star(points, inner) {
        var p = [];
        for (var k = 0; k < points * 2; k++) {
            var r = k % 2 ? inner : 50, a = Math.PI * k / points - Math.PI / 2;
            p.push(Math.round((50 + r * Math.cos(a)) * 100) / 100 + "% " + Math.round((50 + r * Math.sin(a)) * 100) / 100 + "%");
        }
        return "polygon(" + p.join(", ") + ")";
    }
    params.burstShape = star(12, 40);
    params.starShape = star(5, 21);
})();

iconFont("blast");

finalize();
