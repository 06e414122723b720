var backgnd = [
    { name: "Only", path: "only" }
];
var broken = ;
