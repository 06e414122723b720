// Zippy: quick and lively. The slider has two rounded corners, the bullets are segments across
// the top that light up in turn, the arrows and the play button are joined in one control bar
// in the bottom right corner, the captions are highlighted like marker text and the progress
// bar streaks along the bottom. Control icons come from its own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#00b8d4";
    var c = colorChannels(color);
    var light = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255 > 0.6;
    // Icons and title text on the main colour.
    params.secondColor = inkOn(color, "#ffffff", shade(color, -0.85));
    // The control bar and the caption text ground: a deep, see-through shade of the colour.
    params.thirdColor = transparent(shade(color, -0.85), 0.72);
    // The segment of a hovered bullet.
    params.fourthColor = transparent(color, 0.6);
    // The faint tail of the progress streak.
    params.color2 = transparent(color, 0);
})();

iconFont("zippy");

// Its bullets run along the top edge.
params.bulletsAtTop = true;

finalize();
