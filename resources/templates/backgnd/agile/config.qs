// Agile: a deck of cards. The rounded slider lies on two cards tinted in the accent colour,
// the arrows are upright white pills, the bullets dots that turn into a target when their
// slide is on show, the caption a solid card in the accent colour and the progress bar a
// rounded bar floating above the foot. Control icons come from its own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#43a047";
    var c = colorChannels(color);
    var lum = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255;
    // Text and icons on the accent colour.
    params.secondColor = inkOn(color, "#ffffff", "#1d1d1f");
    // The two cards under the slider, nearer and farther.
    params.thirdColor = transparent(color, 0.55);
    params.fourthColor = transparent(color, 0.28);
    // The accent as icons on white: light colours are deepened.
    params.color2 = lum > 0.7 ? shade(color, -0.5) : color;
    // The deck needs room below the slider, which a full-screen slider does not leave.
    params.deck = !params.noFrame && params.SizeStyle != 2;
})();

iconFont("agile");

finalize();
