// Zippy: quick and lively. The slider has two rounded corners, the bullets are segments across
// the top that light up in turn, the arrows and the play button are joined in one control bar
// in the bottom right corner, the captions are highlighted like marker text and the progress
// bar streaks along the bottom. Control icons come from its own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#00b8d4";
    // Icons and title text on the main colour: dark or white, whichever contrasts more (by the
    // accessibility guidelines' relative luminance; white on the default cyan reads poorly).
    function luminance(value) {
        var ch = colorChannels(value);
        for (var i = 0; i < 3; i++) {
            var v = ch[i] / 255;
            ch[i] = v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
        }
        return 0.2126 * ch[0] + 0.7152 * ch[1] + 0.0722 * ch[2];
    }
    var dark = shade(color, -0.85), ground = luminance(color);
    params.secondColor = (ground + 0.05) / (luminance(dark) + 0.05) > 1.05 / (ground + 0.05)
        ? dark : "#ffffff";
    // The control bar and the caption text ground: a deep, see-through shade of the colour.
    params.thirdColor = transparent(shade(color, -0.85), 0.72);
    // The segment of a hovered bullet.
    params.fourthColor = transparent(color, 0.6);
    // The faint tail of the progress streak.
    params.color2 = transparent(color, 0);
})();

iconFont("zippy");

finalize();
