// The front face of a cape texture, from the picture itself.
export function CapeFront({ src }: { src: string }) {
  return <span className="cape-front" style={{ backgroundImage: `url("${src}")` }} aria-hidden="true" />;
}
