var effects = [
    { name: "Fade", path: "fade" },
    { name: "", path: "nameless" },
    { name: "Pathless" },
    { name: "Slide", path: "slide" }
];
