// Plays the deck on its own: the next slide every eight seconds.
const slides = document.querySelectorAll(".slides section");
let shown = 0;
setInterval(() => {
  slides[shown].classList.remove("current");
  shown = (shown + 1) % slides.length;
  slides[shown].classList.add("current");
}, 8000);
