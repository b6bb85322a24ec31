import type { NameCheckResult } from '../../store';
import { isValidName, nameIdeas, nameProblem } from './names';

export type VerdictStatus = 'available' | 'taken' | 'not_allowed' | 'invalid' | 'yours' | null;

export interface Verdict {
  name: string;
  status: VerdictStatus;
  ideas: string[];
  limited: boolean;
}

export const CHECK_WANT = 7;
const IDEAS_SHOWN = 6;

// What is sent to Mojang for a wanted name: the name itself when it could
// be taken, then the ideas, none of them the player's own name.
export function namesToCheck(input: string, current: string): string[] {
  const own = input.toLowerCase() === current.toLowerCase();
  const ideas = nameIdeas(input).filter((n) => n.toLowerCase() !== current.toLowerCase());
  return isValidName(input) && !own ? [input, ...ideas] : ideas;
}

export function verdictOf(input: string, current: string, result: NameCheckResult): Verdict {
  const own = input.toLowerCase() === current.toLowerCase();
  let status: VerdictStatus;
  if (own) status = 'yours';
  else if (!isValidName(input)) status = 'invalid';
  else {
    const mine = result.results.find((r) => r.name === input)?.status;
    status = !mine || mine === 'unknown' ? null : mine;
  }
  const ideas = result.results
    .filter((r) => r.status === 'available' && r.name !== input)
    .map((r) => r.name)
    .slice(0, IDEAS_SHOWN);
  return { name: input, status, ideas, limited: result.limited };
}

export function verdictText(v: Verdict): { tone: 'ok' | 'bad' | 'neutral'; text: string } {
  switch (v.status) {
    case 'available':
      return { tone: 'ok', text: `${v.name} is free` };
    case 'taken':
      return { tone: 'bad', text: `${v.name} is taken` };
    case 'not_allowed':
      return { tone: 'bad', text: `Mojang doesn't allow ${v.name}` };
    case 'invalid':
      return { tone: 'bad', text: nameProblem(v.name) ?? `${v.name} can't be a name` };
    case 'yours':
      return { tone: 'neutral', text: "That's already your name" };
    default:
      return { tone: 'neutral', text: `Couldn't check ${v.name} yet` };
  }
}
