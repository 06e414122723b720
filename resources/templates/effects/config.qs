// The transition effects offered to the user. The package also holds flip, pulse,
// cube-vertical and cube-horizontal, which are not listed here.
var effects = [
    { name: "Jump", path: "jump" },
    { name: "Kenburns", path: "kenburns" },
    { name: "Slide", path: "slide" },
    { name: "Slide V", path: "slide-vertical" },
    { name: "Fade", path: "fade" },
    { name: "Zoom", path: "fade-in" },
    { name: "Zoom Out", path: "zoom-out" },
    { name: "Rotate", path: "rotate" }
];
