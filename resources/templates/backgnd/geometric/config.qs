// Geometric: plain shapes in flat colour. The slider sits on a halftone grid of dots with a
// triangle in its corner, the arrows are hexagons, the bullets cycle through circle, square
// and triangle, the caption card carries a quarter circle and the progress bar is built of
// blocks. Every control is drawn with CSS, so the skin needs no icon font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#00bcd4";
    var c = colorChannels(color);
    var lum = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255;
    // Icons on the colour.
    params.secondColor = lum > 0.55 ? "#263238" : "#ffffff";
    // The colour under the pointer.
    params.thirdColor = shade(color, lum > 0.55 ? -0.15 : 0.15);
    // Ink of the caption card and of the play button.
    params.fourthColor = "#263238";
    // The accent as a line on white: very light colours are deepened.
    params.color2 = lum > 0.75 ? shade(color, -0.35) : color;
})();

finalize();
